// The game message numbers, shared by every subsystem, with what the
// network routers need to know about each: the network message class that
// carries it between machines and which senders may originate it.
#pragma once

#include <cstdint>

class LogStream;
class MessageArg;

inline constexpr int kMessageCount = 126;

// Numbers 11, 26, 28 and 29 are neither sent nor handled.
inline constexpr int kMsgSetPosition = 0;
inline constexpr int kMsgUpdatePosition = 1;
inline constexpr int kMsgSetOrientation = 2;
inline constexpr int kMsgSetWorldVelocity = 3;
inline constexpr int kMsgSetBodyVelocity = 4;
inline constexpr int kMsgSetWorldSpin = 5;
inline constexpr int kMsgSetScale = 6;
inline constexpr int kMsgSetHeading = 7;
// The host's aim error of one shot, which every other copy's shell takes
// in place of its own. To a weapon: argument 1 unsigned, the weapon's fire
// count in the bits above the low 8 and the salvo member in them; argument
// 2 the aim error (Vector3). From the weapon to its munition: argument 2
// alone. Only the host sends it; no client sends it, and the host takes it
// from none.
inline constexpr int kMsgShotAim = 8;
inline constexpr int kMsgDamage = 9;
inline constexpr int kMsgHit = 10;
inline constexpr int kMsgWorldLoaded = 12;
inline constexpr int kMsgTerrainChanged = 13;
inline constexpr int kMsgUnitsLoaded = 14;
inline constexpr int kMsgForcesLoaded = 15;
inline constexpr int kMsgCreateWeapons = 16;
inline constexpr int kMsgAttachWeapon = 17;
inline constexpr int kMsgAddPlatoon = 18;
inline constexpr int kMsgCollision = 19;
inline constexpr int kMsgSetOwnerUnit = 20;
inline constexpr int kMsgSetDamage = 21;
inline constexpr int kMsgSetLauncher = 22;
inline constexpr int kMsgClearMinefield = 23;
inline constexpr int kMsgDestroyed = 24;
inline constexpr int kMsgSetActive = 25;
inline constexpr int kMsgAdvanceTime = 27;
inline constexpr int kMsgEnemySpotted = 30;
inline constexpr int kMsgEnemyLost = 31;
inline constexpr int kMsgForceSpottedObject = 32;
inline constexpr int kMsgForceLostObject = 33;
inline constexpr int kMsgPlatoonKilled = 34;
inline constexpr int kMsgForceVehicleReport = 35;
inline constexpr int kMsgSetTarget = 36;
inline constexpr int kMsgSetTargetPoint = 37;
inline constexpr int kMsgSetMunitionTarget = 38;
inline constexpr int kMsgSetMunitionTargetPoint = 39;
inline constexpr int kMsgTargetLost = 40;
inline constexpr int kMsgFireAtObject = 41;
inline constexpr int kMsgFireAtTarget = 42;
inline constexpr int kMsgSetDesiredHeading = 43;
inline constexpr int kMsgSetVehicleParameter = 44;
inline constexpr int kMsgReportPosition = 45;
inline constexpr int kMsgSetDriveGoal = 46;
inline constexpr int kMsgOrderFinished = 47;
inline constexpr int kMsgOrderAttack = 48;
inline constexpr int kMsgOrderCancel = 49;
inline constexpr int kMsgOrderMove = 50;
inline constexpr int kMsgOrderRally = 51;
inline constexpr int kMsgOrderPatrol = 52;
inline constexpr int kMsgOrderDeployBridge = 53;
inline constexpr int kMsgOrderRetrieveBridge = 54;
inline constexpr int kMsgOrderPlaceMines = 55;
inline constexpr int kMsgOrderClearMines = 56;
inline constexpr int kMsgMoveLocation = 57;
inline constexpr int kMsgMoveRoam = 58;
inline constexpr int kMsgMoveFollow = 59;
inline constexpr int kMsgMovePatrol = 60;
inline constexpr int kMsgSetBehavior = 61;
inline constexpr int kMsgRequestArtillery = 62;
inline constexpr int kMsgVehicleQuery = 63;
inline constexpr int kMsgOrderSetRadar = 64;
inline constexpr int kMsgOrderSetJamming = 65;
inline constexpr int kMsgOrderSetEWMode = 66;
inline constexpr int kMsgOrderCamo = 67;
inline constexpr int kMsgOrderFortify = 68;
inline constexpr int kMsgOrderSetHeight = 69;
inline constexpr int kMsgRequestCAS = 70;
inline constexpr int kMsgCASAttack = 71;
inline constexpr int kMsgCASDone = 72;
inline constexpr int kMsgCASDropBomb = 73;
inline constexpr int kMsgSetFormation = 74;
inline constexpr int kMsgSetROE = 75;
inline constexpr int kMsgBridgeChanged = 76;
inline constexpr int kMsgCreateMinefield = 77;
inline constexpr int kMsgLayBridgeAt = 78;
inline constexpr int kMsgRetrieveBridgeAt = 79;
inline constexpr int kMsgMoveVehicleToPlatoon = 80;
inline constexpr int kMsgAddVehicle = 81;
inline constexpr int kMsgRemoveVehicle = 82;
inline constexpr int kMsgSwapVehicles = 83;
inline constexpr int kMsgTargetChanged = 84;
inline constexpr int kMsgAddTarget = 85;
inline constexpr int kMsgRemoveTarget = 86;
inline constexpr int kMsgClearTargets = 87;
inline constexpr int kMsgResetTarget = 88;
inline constexpr int kMsgSelectPlatoon = 89;
inline constexpr int kMsgBridgeExtent = 90;
inline constexpr int kMsgScriptText = 91;
inline constexpr int kMsgChat = 92;
inline constexpr int kMsgPasswordRequest = 93;
inline constexpr int kMsgPasswordReply = 94;
inline constexpr int kMsgDisconnectNotice = 95;
inline constexpr int kMsgAnnouncePlayerId = 96;
inline constexpr int kMsgSetupPlacePlatoon = 97;
inline constexpr int kMsgSetupAddVehicle = 98;
inline constexpr int kMsgSetupRemoveVehicle = 99;
inline constexpr int kMsgSetupBuySupport = 100;
inline constexpr int kMsgSetupSellSupport = 101;
inline constexpr int kMsgSetupLock = 102;
inline constexpr int kMsgSetupSelectPlatoon = 103;
inline constexpr int kMsgSetupReset = 104;
inline constexpr int kMsgSetupCommander = 105;
inline constexpr int kMsgPlayerReady = 106;
inline constexpr int kMsgAddPlayer = 107;
inline constexpr int kMsgRemovePlayer = 108;
inline constexpr int kMsgSetForceSlot = 109;
inline constexpr int kMsgSelectMission = 110;
inline constexpr int kMsgMissionStatus = 111;
inline constexpr int kMsgCommanderEffectsOff = 112;
inline constexpr int kMsgSetForceSetup = 113;
inline constexpr int kMsgSetSetupTimeLimit = 114;
inline constexpr int kMsgSetBattleTimeLimit = 115;
inline constexpr int kMsgSetForcePoints = 116;
inline constexpr int kMsgSetCommander = 117;
inline constexpr int kMsgForceResult = 118;
inline constexpr int kMsgObjectiveState = 119;
inline constexpr int kMsgPostLoad = 120;
inline constexpr int kMsgLoadStart = 121;
inline constexpr int kMsgLoadObjects = 122;
inline constexpr int kMsgLoadTerrain = 123;
inline constexpr int kMsgGameStart = 124;
inline constexpr int kMsgGameEnd = 125;

// Routing kinds: how a message is addressed, and the target each expects.
enum RouteKind : int32_t
{
    kRouteObject = 0,     // kArgObject, or an object id as kArgUnsigned
    kRouteAllObjects = 1, // kArgNone
    kRouteForce = 2,      // kArgInt force index 0..4, -2 for every force
    kRouteMachine = 3,    // kArgNetworkID
    kRouteEverybody = 4,  // kArgNone
    kRouteTeam = 5,       // kArgUnsigned team number (kArgInt also taken)
};
inline constexpr int kRouteKindCount = 6;

// Force index that addresses every force with kRouteForce.
inline constexpr int kEveryForce = -2;

// The network message class of a number (0 to 7; the table is wire
// protocol). A number outside 0..125 logs one line and gives -1.
int GetNetworkMessageClass(int number);
// Names used only in diagnostic log lines.
const char* GetMessageSymbolName(int number);
const char* GetMessageTargetName(int kind);

// Who may originate a number in a networked game.
enum MessageSenderRule : int32_t
{
    kSenderAny = 0,
    // Only the server's machine.
    kSenderServerOnly = 1,
    // Only for the sender's own player slot: the first argument must be the
    // sender's network id (92, 106, 111).
    kSenderOwnSlot = 2,
    // Force-slot claims (109): either the first argument is the sender and
    // the slot is free, or the first argument is -6 and the sender holds the
    // slot it gives up.
    kSenderSlotClaim = 3,
    // Only for the force the sender holds, whatever the routing kind
    // (97 to 104).
    kSenderOwnForce = 4,
};
MessageSenderRule GetMessageSenderRule(int number);

// Messages whose arguments are never written to the log (password request
// and reply).
bool HidesArgumentsInLog(int number);
// Writes an argument of a message as WriteMessageArg does, except that a
// text argument of a message that hides its arguments prints as
// "String: (hidden)". Every log line that prints a message goes through here.
LogStream& WriteMessageArgOf(LogStream& log, int number, const MessageArg& arg);

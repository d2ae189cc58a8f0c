// The type names of the game's components, as the layout files write them.
// The same constants serve the classes' GetClassName and the look-ups of
// named children.
#pragma once

#include "core/String.h"

extern const String kTypeMainMenu;
extern const String kTypeAAR;
extern const String kTypeMPAAR;
extern const String kTypeControlPanel;
extern const String kTypeLoadScreen;
extern const String kTypeEnterBriefing;
extern const String kTypeMapPanel;
extern const String kTypeMissionBrief;
extern const String kTypeForceConfig;
extern const String kTypeForcePlacement;
extern const String kTypeSinglePlayerSetup;
extern const String kTypeMultiplayerSetup;
extern const String kTypeMultiplayerClient;
extern const String kTypeMPSetupOptions;
extern const String kTypeMPSetupForces;
extern const String kTypeCredits;
extern const String kTypeCredits1;
extern const String kTypeCredits2;
extern const String kTypeGameOptions;
extern const String kTypeMPChatComponent;
extern const String kTypeDialogOkPopup;
extern const String kTypeActionDialog;
extern const String kTypeOptionsDialog;
extern const String kTypeMissionEndDialog;
extern const String kTypeMPServerDialog;
extern const String kTypeObjectivesDialog;
extern const String kTypePlatoonSelectors;
extern const String kTypePlatoonPanel;
extern const String kTypePlatoonActions;
extern const String kTypeVehicleBtn;
extern const String kTypeCommanderFace;
extern const String kTypeSpecialActionBtn;
extern const String kTypeStratTacBtn;
extern const String kTypeActionDropDown;
extern const String kTypeActionComponent;
extern const String kTypeHealthBtn;
extern const String kTypePlatoonSelectorBtn;
extern const String kTypeProcessContainer;
extern const String kTypeJoiningMPGame;
extern const String kTypeEnterMPBriefing;
extern const String kTypeMPGameInfo;
extern const String kTypeMPForcePlacement;
// Named, but built by no row of the factory.
extern const String kTypeForceStructureControl;

// Names of the standing dialogs among the root's children.
inline constexpr const char* kRootDialogName = "RootDialog";
inline constexpr const char* kActionDialogName = "ActionDialog";
inline constexpr const char* kObjectivesDialogName = "Objectives";
inline constexpr const char* kOptionsDialogName = "OptionsDialog";
inline constexpr const char* kServerDialogName = "MPServerDialog";
inline constexpr const char* kMissionEndDialogName = "MissionEndDialog";

/*
 * Starts a player unready, with its mission files reported missing.
 */
#include "game/Player.h"

Player::Player(const char* name) : mName(name), mMissionStatus(kFilesMissing), mReady(false)
{
}

Player::~Player() = default;

// Constants shared by most of the program. The angles keep the digits the
// game was tuned with: two pi is 6.283185307178, not the exact value; every
// user stores them as floats.
#pragma once

inline constexpr float kPi = static_cast<float>(3.141592653589793);
inline constexpr float kHalfPi = static_cast<float>(1.570796326795);
inline constexpr float kTwoPi = static_cast<float>(6.283185307178);
inline constexpr float kSqrt2 = static_cast<float>(1.414213562373);
inline constexpr float kSqrt3 = static_cast<float>(1.732050807569);

// The common near-zero tolerance of the math and geometry code; a double,
// as the literal is, so float values are compared after widening.
inline constexpr double kNearZero = 0.0001;

inline constexpr char kDefaultPlayerName[] = "Captain Doe";
inline constexpr char kDefaultGameName[] = "BRANNOCH";
inline constexpr char kCampaignStatusFileName[] = "\\campaign.svc";

/*
 * Gives names to row numbers of the text table, so that a screen can ask MetaText::Get or
 * MetaText::Set for a text without a bare number in its code. The numbers are an agreement with
 * the table: changing one here changes which text is looked up, and the compiler cannot notice a
 * mismatch.
 */
#pragma once
// Numbers of the text table used by the meta screens (beyond those the
// popups name in their own code).
namespace MetaTextIds {
inline constexpr int OK = 10;
inline constexpr int Options = 19;
inline constexpr int Notifications = 20;
inline constexpr int HowToPlay = 21;
inline constexpr int Support = 22;
inline constexpr int Next = 23;
inline constexpr int FirstHowToPlayPage = 25;
inline constexpr int QuitTitle = 35;
inline constexpr int QuitQuestion = 36;
inline constexpr int QuitButton = 37;
inline constexpr int KeepPlaying = 38;
inline constexpr int ShopTitle = 129;
// The placeholder of the option popup's entry field.
inline constexpr int InputField = 181;
inline constexpr int Language = 184;
inline constexpr int Buy = 186;
// Asked in a notice whose callback starts the cloud save.
inline constexpr int CloudSaveQuestion = 191;
inline constexpr int CloudSaved = 192;
inline constexpr int CloudSaveFailed = 193;
inline constexpr int CloudLoadQuestion = 194;
inline constexpr int CloudLoaded = 195;
inline constexpr int CloudLoadFailed = 196;
inline constexpr int PrivacyPolicy = 239;
inline constexpr int TermsOfService = 240;
inline constexpr int FreeRewardTitle = 288;
inline constexpr int FreeRewardNotice = 289;
inline constexpr int DailyGiftTitle = 355;
inline constexpr int DoubleGiftNotice = 357;
inline constexpr int WatchVideo = 358;
inline constexpr int JustClaim = 360;
inline constexpr int DoubleGiftTitle = 362;
// Takes the place of the coin amount on a shop row that sells nothing.
inline constexpr int ComingSoon = 386;
// Texts of this build's own screens.
inline constexpr int SandboxPurchaseTitle = 420;
inline constexpr int SandboxPurchaseNotice = 421;
inline constexpr int Day = 423;  // "Day {0}"
inline constexpr int Music = 424;
inline constexpr int SoundEffects = 425;
inline constexpr int SaveToCloud = 426;
inline constexpr int LoadFromCloud = 427;
inline constexpr int MoreGames = 428;
inline constexpr int FreeCoins = 429;
inline constexpr int Sale = 430;
inline constexpr int MostPopular = 431;
inline constexpr int PrivacyText = 432;
inline constexpr int TermsText = 433;
inline constexpr int OpenPage = 434;
inline constexpr int MyData = 435;
inline constexpr int Shop = 436;
inline constexpr int Gift = 437;
inline constexpr int Claim = 438;
// First line of the notice; the address follows on the next line.
inline constexpr int AddressNotOpened = 552;
inline constexpr int MailNotOpened = 632;
// Caption before ": " and the decoded subject.
inline constexpr int MailSubject = 633;
}  // namespace MetaTextIds

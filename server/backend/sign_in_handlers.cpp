#include "server/backend/sign_in_handlers.h"

#include <cmath>
#include <stdexcept>
#include <variant>

#include "server/backend/password_hasher.h"
#include "server/backend/request_fields.h"
#include "server/backend/secret_text.h"
#include "server/storage/storage.h"

namespace server {

namespace {

using protocol::ErrorCode;

constexpr int kAccountIdBytes = 8;
constexpr int kCreateAttempts = 4;
constexpr std::size_t kRecoveryCodeBytes = 16;
constexpr std::int64_t kRecoveryMinutes = 60;

struct SignedInAccount {
  std::string id;
  bool newlyCreated = false;
};

// The account holding this identity, created from fresh when there is none. A lost race with
// another creation of the same identity ends with that account; a clash of random ids retries.
SignedInAccount findOrCreate(BackendContext& context, StoredAccount fresh, AccountIdentity identity,
                             std::string_view value) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    if (auto existing = context.storage.findAccountBy(identity, value)) return {existing->id};
    fresh.id = randomHex(kAccountIdBytes);
    fresh.createdAt = context.now();
    if (context.storage.createAccount(fresh)) return {fresh.id, true};
  }
  throw std::runtime_error("no free account id");
}

BackendReply signedIn(BackendContext& context, const SignedInAccount& account) {
  return replyOk({{"playerId", account.id},
                  {"sessionTicket", context.sessions.issue(account.id, context.now())},
                  {"newlyCreated", account.newlyCreated}});
}

// Addresses compare without regard to ASCII case, so they are kept in lower case.
std::string normalisedEmail(std::string_view email) {
  std::string lower(email);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// One plain address: the recovery mail's To: header is built from it, so a list of addresses, a
// display name or a line break would send the mail to someone else.
bool plausibleEmail(std::string_view email) { return RecoveryMailer::isSingleAddress(email); }

std::string secondsText(double seconds) { return std::to_string(static_cast<long long>(std::ceil(seconds))); }

// The social user of the body's access token, or the refusal to send.
std::variant<std::string, BackendReply> socialUser(BackendContext& context, const BackendRequest& request) {
  if (!context.social) {
    return replyError(ErrorCode::SocialSignInUnavailable, "social sign-in is not set up on this server");
  }
  std::string why;
  auto userId = context.social->userIdForToken(textField(request.body, "accessToken"), &why);
  if (!userId || userId->empty()) {
    return replyError(ErrorCode::InvalidSocialToken, "the social access token was refused: " + why);
  }
  return *userId;
}

}  // namespace

BackendReply loginWithCustomId(BackendContext& context, const BackendRequest& request) {
  const std::string customId(textField(request.body, "customId"));
  StoredAccount fresh;
  fresh.customId = customId;
  return signedIn(context, findOrCreate(context, fresh, AccountIdentity::CustomId, customId));
}

BackendReply registerWithEmail(BackendContext& context, const BackendRequest& request) {
  const std::string email = normalisedEmail(textField(request.body, "email"));
  if (!plausibleEmail(email)) {
    return replyError(ErrorCode::InvalidEmailAddress, "the e-mail address is not valid");
  }
  const auto taken = [] {
    return replyError(ErrorCode::EmailAddressNotAvailable, "an account with this e-mail already exists");
  };
  if (context.storage.findAccountBy(AccountIdentity::Email, email)) return taken();
  StoredAccount fresh;
  fresh.email = email;
  fresh.passwordHash = PasswordHasher::hash(textField(request.body, "password"));
  const SignedInAccount account = findOrCreate(context, fresh, AccountIdentity::Email, email);
  if (!account.newlyCreated) return taken();
  return signedIn(context, account);
}

// An unknown address and a wrong password get the same answer, in the same time. Failures are
// counted by address whether or not it has an account, so that the limit tells nothing either.
BackendReply loginWithEmail(BackendContext& context, const BackendRequest& request) {
  const std::string email = normalisedEmail(textField(request.body, "email"));
  const auto now = static_cast<double>(context.now());
  if (const auto wait = context.signInFailures.wait(email, now)) {
    return replyError(ErrorCode::TooManyAttempts,
                      "too many failed sign-ins for this account; retry in " + secondsText(*wait) + " s");
  }
  const auto account = context.storage.findAccountBy(AccountIdentity::Email, email);
  const std::string_view password = textField(request.body, "password");
  const bool matches = PasswordHasher::verify(account ? account->passwordHash : PasswordHasher::noAccountHash(), password);
  if (!account || !matches) {
    context.signInFailures.failed(email, now);
    return replyError(ErrorCode::InvalidEmailOrPassword, "invalid e-mail address or password");
  }
  context.signInFailures.succeeded(email);
  return signedIn(context, {account->id, false});
}

// Stores the hash of a one-time code and mails the code; ResetPassword redeems it.
BackendReply sendAccountRecoveryEmail(BackendContext& context, const BackendRequest& request) {
  const std::string email = normalisedEmail(textField(request.body, "email"));
  const auto account = context.storage.findAccountBy(AccountIdentity::Email, email);
  if (!account) {
    return replyError(ErrorCode::AccountNotFound, "Account with specified email doesn't exist");
  }
  if (!plausibleEmail(email)) {  // registered before addresses were checked this strictly
    return replyError(ErrorCode::InvalidEmailAddress, "the account's e-mail address cannot receive mail");
  }
  double wait = 0;
  if (!context.recoveryMails.take(account->id, static_cast<double>(context.now()), &wait)) {
    return replyError(ErrorCode::RateLimited, "a recovery mail was sent to this address just now; retry in " +
                                                  secondsText(wait) + " s");
  }
  const std::string code = randomHex(kRecoveryCodeBytes);
  context.storage.storeRecoveryCode({sha256Hex(code), account->id, context.now() + kRecoveryMinutes * 60});
  context.mailer.send(email, code, kRecoveryMinutes);
  return replyOk();
}

// Sets the new password and ends every session of the account.
BackendReply resetPassword(BackendContext& context, const BackendRequest& request) {
  const auto accountId =
      context.storage.takeRecoveryCode(sha256Hex(textField(request.body, "recoveryCode")), context.now());
  if (!accountId) {
    return replyError(ErrorCode::InvalidRecoveryCode, "the recovery code is unknown, used or expired");
  }
  context.storage.setPasswordHash(*accountId, PasswordHasher::hash(textField(request.body, "password")));
  context.storage.deleteSessionsOf(*accountId);
  return replyOk();
}

BackendReply loginWithSocialToken(BackendContext& context, const BackendRequest& request) {
  auto user = socialUser(context, request);
  if (auto* refusal = std::get_if<BackendReply>(&user)) return std::move(*refusal);
  const std::string& socialId = std::get<std::string>(user);
  StoredAccount fresh;
  fresh.socialId = socialId;
  return signedIn(context, findOrCreate(context, fresh, AccountIdentity::SocialId, socialId));
}

// With forceLink the social account moves here even from another player's account, and
// replaces a different social account linked here before.
BackendReply linkSocialAccount(BackendContext& context, const BackendRequest& request) {
  auto user = socialUser(context, request);
  if (auto* refusal = std::get_if<BackendReply>(&user)) return std::move(*refusal);
  const std::string& socialId = std::get<std::string>(user);
  const bool force = boolField(request.body, "forceLink", false);

  const auto holder = context.storage.findAccountBy(AccountIdentity::SocialId, socialId);
  if (holder && holder->id == request.callerId) return replyOk();
  if (holder && !force) {
    return replyError(ErrorCode::LinkedAccountAlreadyClaimed,
                      "this social account is linked to another player");
  }
  const auto own = context.storage.findAccount(request.callerId);
  if (own && !own->socialId.empty() && !force) {
    return replyError(ErrorCode::AccountAlreadyLinked,
                      "this player is already linked to another social account");
  }
  context.storage.moveSocialId(request.callerId, socialId);
  return replyOk();
}

BackendReply getRoomServiceToken(BackendContext& context, const BackendRequest& request) {
  const auto account = context.storage.findAccount(request.callerId);
  const std::string stamp = account ? RoomTokenSigner::credentialStamp(account->passwordHash) : std::string();
  const RoomTokenSigner::Token token = context.roomTokens.issue(request.callerId, context.now(), stamp);
  return replyOk({{"playerId", request.callerId}, {"token", token.text}, {"expiresAt", token.expiresAt}});
}

}  // namespace server

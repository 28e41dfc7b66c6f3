#pragma once
// Stored forms of passwords. Everything written to USER_ is an Argon2id digest (libsodium's
// string form); plain text and MD5 digests are only ever read, from accounts kept from older
// versions, and are replaced at the next successful sign-in.

#include <QString>

namespace tarvo::core {

// Values of USER_.PASS_HASH.
enum TPassHash : int {
    phPlain = 0,             // legacy: plain text
    phMd5 = 1,               // legacy: MD5, 32 upper-case hex digits
    phArgon2id = 2,
    phArgon2idMustChange = 3,  // set by an administrator: the user must change it at sign-in
};

// MD5 of the password's Windows-1250 bytes as 32 upper-case hex digits; empty when the text
// has a character outside Windows-1250 (no stored digest can then match it).
QString PasswordDigest(const QString& password);

// A fresh Argon2id digest (random salt, interactive limits) of the password's UTF-8 bytes.
// Throws std::runtime_error when libsodium cannot compute it (out of memory).
QString PasswordHash(const QString& password);

// Whether a typed password is the stored one, compared in the stored form of passHash.
// Unknown forms and empty digests never match.
bool PasswordMatches(const QString& typed, const QString& stored, int passHash);

// Whether a typed password equals a kept previous password. Its form is not recorded: an
// Argon2id string is verified, 32 upper-case hex digits are taken as MD5 (or the text itself),
// anything else as plain text.
bool MatchesPreviousPassword(const QString& typed, const QString& previous);

// The form in which a current password is kept as the previous one: digests stay as they are,
// plain text becomes its Argon2id digest. Empty stays empty.
QString PreviousPasswordForm(const QString& stored, int passHash);

// A kept previous password of unrecorded form as a digest: plain text becomes its Argon2id
// digest; Argon2id and MD5 forms stay.
QString PreviousPasswordDigest(const QString& previous);

// Whether a stored text is an Argon2id digest in libsodium's string form.
bool IsArgon2idDigest(const QString& stored);

// Ten letters: five pairs of a consonant of "bcdfghjklmnprstwz" and a vowel of "aeiouy",
// drawn uniformly from the system's cryptographic source.
QString RandomPassword();

// Overwrites a secret's characters before dropping it (best effort: copies that Qt shares
// elsewhere keep their own buffers).
void WipeSecret(QString& secret);

}  // namespace tarvo::core

/*
 * Turns typed passwords into their stored forms and checks them against text stored as plain text,
 * MD5 or Argon2id. PasswordMatches is told the form by passHash, while MatchesPreviousPassword has
 * to infer it from the text; both end in verifyArgon2id or sameText. The encoded bytes of a typed
 * password sit in SecretBytes, which zeroes them on leaving scope, also when an exception passes.
 * Functions that hash, verify or draw through libsodium call ensureSodium first.
 */
#include "core/signin/Passwords.h"

#include "platform/text/Win1250.h"

#include <QCryptographicHash>
#include <optional>
#include <sodium.h>
#include <stdexcept>

namespace tarvo::core {

namespace {

void ensureSodium()
{
    // A repeated call returns 1, not an error, so each user of the library can call this without
    // keeping a flag.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

// Holds a secret's bytes and zeroes them when it goes.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : bytes_(text.toUtf8()) {}
    explicit SecretBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}
    ~SecretBytes()
    {
        if (!bytes_.isEmpty()) sodium_memzero(bytes_.data(), static_cast<size_t>(bytes_.size()));
    }
    // A copy would share the QByteArray buffer, and the destructor's data() would then detach and
    // zero a duplicate while the secret stayed.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    const char* data() const { return bytes_.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(bytes_.size()); }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// sodium_memcmp takes one length for both sides, so sizes are compared first; its running time
// does not depend on where the texts differ.
bool sameText(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()) * sizeof(QChar)) == 0;
}

bool verifyArgon2id(const QString& typed, const QString& stored)
{
    if (!IsArgon2idDigest(stored)) return false;
    ensureSodium();
    const QByteArray digest = stored.toLatin1();  // NUL-terminated by QByteArray
    const SecretBytes password(typed);
    return crypto_pwhash_str_verify(digest.constData(), password.data(), password.size()) == 0;
}

bool isMd5Form(const QString& stored)
{
    if (stored.size() != 32) return false;
    for (QChar c : stored)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return false;
    return true;
}

}  // namespace

QString PasswordDigest(const QString& password)
{
    std::optional<QByteArray> bytes = text::encodeWin1250(password);
    if (!bytes) return {};
    const SecretBytes secret(std::move(*bytes));
    return QString::fromLatin1(QCryptographicHash::hash(secret.bytes(), QCryptographicHash::Md5).toHex().toUpper());
}

QString PasswordHash(const QString& password)
{
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    const SecretBytes secret(password);
    if (crypto_pwhash_str(out, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory for the password digest");
    return QString::fromLatin1(out);
}

bool IsArgon2idDigest(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool PasswordMatches(const QString& typed, const QString& stored, int passHash)
{
    switch (passHash) {
    case phPlain:
        return sameText(typed, stored);
    case phMd5: {
        const QString digest = PasswordDigest(typed);
        // Without the empty check, a password that Windows-1250 cannot encode would match an empty
        // stored text.
        return !digest.isEmpty() && sameText(digest, stored);
    }
    case phArgon2id:
    case phArgon2idMustChange:
        return verifyArgon2id(typed, stored);
    default:
        return false;
    }
}

bool MatchesPreviousPassword(const QString& typed, const QString& previous)
{
    if (previous.isEmpty()) return false;
    if (IsArgon2idDigest(previous)) return verifyArgon2id(typed, previous);
    // A failed MD5 check falls through, because a plain-text password may itself be 32 upper-case
    // hex digits.
    if (isMd5Form(previous) && PasswordMatches(typed, previous, phMd5)) return true;
    return sameText(typed, previous);
}

QString PreviousPasswordForm(const QString& stored, int passHash)
{
    // Hashing an MD5 digest again would give a form that the typed password no longer verifies
    // against.
    if (stored.isEmpty() || passHash != phPlain) return stored;
    return PasswordHash(stored);
}

QString PreviousPasswordDigest(const QString& previous)
{
    if (previous.isEmpty() || IsArgon2idDigest(previous) || isMd5Form(previous)) return previous;
    return PasswordHash(previous);
}

QString RandomPassword()
{
    ensureSodium();
    static const char consonants[] = "bcdfghjklmnprstwz";
    static const char vowels[] = "aeiouy";
    QString out;
    for (int i = 0; i < 5; ++i) {
        // sizeof counts the closing NUL, so 1 is taken off: the draws are 0..16 for 17 consonants
        // and 0..5 for 6 vowels.
        out += QLatin1Char(consonants[randombytes_uniform(sizeof consonants - 1)]);
        out += QLatin1Char(vowels[randombytes_uniform(sizeof vowels - 1)]);
    }
    return out;
}

void WipeSecret(QString& secret)
{
    // On a shared buffer data() would detach, and the zeroing would hit a fresh copy; dropping the
    // reference is all that can be done.
    if (!secret.isEmpty() && !secret.isDetached()) {
        secret.clear();
        return;
    }
    if (!secret.isEmpty()) sodium_memzero(secret.data(), static_cast<size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}

}  // namespace tarvo::core

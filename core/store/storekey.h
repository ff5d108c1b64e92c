// The store key: the 32-character lowercase hexadecimal MD5 digest of the application
// secret. The secret is a build setting (LUMIVANE_STORE_SECRET); it must stay the same
// for every build, or stores written before become unreadable.
#pragma once

#include <QByteArray>

class CStoreKey {
public:
    // MD5 of `secret` as 32 lowercase hex characters.
    static QByteArray FromSecret(const QByteArray& secret);
    // The key of every store this program creates or opens.
    static QByteArray Application();
};

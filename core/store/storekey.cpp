/*
 * Derives the store key as the hex MD5 of the build secret, computed once per process.
 */
#include "core/store/storekey.h"

#include <QCryptographicHash>

#include "buildsettings.h"

QByteArray CStoreKey::FromSecret(const QByteArray& secret) {
    return QCryptographicHash::hash(secret, QCryptographicHash::Md5).toHex();
}

QByteArray CStoreKey::Application() {
    static const QByteArray key = FromSecret(QByteArray(BuildSettings::kStoreSecret));
    return key;
}

// Builds store files byte by byte, for tests that need layouts the store itself would
// never write: damaged chains, old one-block entry records, lying lengths.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

#include "core/store/blowfishcipher.h"
#include "core/store/storeformat.h"
#include "core/store/storekey.h"

class CRawStore {
public:
    CRawStore() {
        m_plain = QByteArray(128, '\0');
        auto* h = Bytes();
        h[0] = StoreFormat::kStoreHeader;
        StoreFormat::Put32(h + 8, 1);
        std::memcpy(h + StoreFormat::Header::kMagic, "LumVane", 7);
        h[StoreFormat::Header::kStamp1] = 4;
        h[StoreFormat::Header::kStamp2] = 70;
        h[StoreFormat::Header::kFormatFlag] = 1;
        h[StoreFormat::Header::kPlainTextMode] = 2;
    }

    // Appends a record of `length` blocks; returns its first block.
    std::uint64_t Add(std::uint8_t kind, CDateKey key, std::uint32_t length, const QByteArray& body = {}) {
        const std::uint64_t at = std::uint64_t(m_plain.size()) / 128;
        QByteArray rec(qsizetype(length) * 128, '\0');
        StoreFormat::SRecordHeader h;
        h.kind = kind;
        h.key = key;
        h.length = length;
        h.Encode(reinterpret_cast<std::uint8_t*>(rec.data()));
        if (!body.isEmpty()) std::memcpy(rec.data() + 24, body.constData(), std::size_t(std::min(body.size(), rec.size() - 24)));
        m_plain.append(rec);
        return at;
    }
    // Sets the block count in the header to the number of blocks written.
    void SealCount() { StoreFormat::Put32(Bytes() + 24, std::uint32_t(m_plain.size() / 128)); }
    QByteArray& Plain() { return m_plain; }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(m_plain.data()); }

    QByteArray Enciphered(const QByteArray& key = CStoreKey::Application()) const {
        CBlowfishCipher c;
        c.SetKey(key);
        QByteArray out = m_plain;
        c.Encipher(reinterpret_cast<std::uint8_t*>(out.data()), std::size_t(out.size()));
        return out;
    }
    bool Save(const QString& path, const QByteArray& key = CStoreKey::Application()) const {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return f.write(Enciphered(key)) == m_plain.size();
    }

    // The deciphered bytes of a store file.
    static QByteArray Decipher(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QByteArray bytes = f.readAll();
        CBlowfishCipher c;
        c.SetKey(CStoreKey::Application());
        c.Decipher(reinterpret_cast<std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
        return bytes;
    }

private:
    QByteArray m_plain;
};

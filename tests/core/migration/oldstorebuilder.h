// Builds the records of older versions' stores byte by byte, from their record layouts,
// and whole old store files from them. Shared by the migration tests and the
// test converter (which writes version-5 records into its output store).
//
// Version indexes: up to 7 keep text as CP932 (titles, weather, plain text, sticky-note
// text and font face, attachment names) with one-block sticky notes and attachment data
// from byte 384; up to 5 keep the title colour as a number at byte 64; 8 keeps plain text
// as uncompressed UTF-16; from 9 on plain text is the current compressed form; up to 9
// keep sticky-note positions in pixels. The helpers never call the code under test.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>

#include "core/store/blowfishcipher.h"
#include "core/store/datekey.h"
#include "core/store/storeformat.h"
#include "core/store/storekey.h"

class COldStoreBuilder {
public:
    struct SColours {
        std::uint32_t text = 0;
        std::uint8_t hasBackground = 0;
        std::uint32_t background = 0;
        std::uint8_t blink = 0;
    };
    struct SNote {
        QString text;
        QString face;
        std::uint32_t width = 0, height = 0, weight = 0;
        std::uint8_t italic = 0;
        std::uint32_t textColour = 0, backColour = 0;
        std::uint32_t position = 0;
        std::uint8_t side = 0, transparency = 0, blink = 0;
    };

    COldStoreBuilder() {
        m_plain = QByteArray(128, '\0');
        auto* h = B(m_plain);
        h[0] = 255;
        StoreFormat::Put32(h + 8, 1);
        std::memcpy(h + 41, "LumVane", 7);
        h[48] = 1;
    }

    static QByteArray Ansi(const QString& text) {
        QStringEncoder enc("CP932");
        return enc.encode(text);
    }
    static QByteArray Utf16(const QString& text) {
        QByteArray out(text.size() * 2, '\0');
        for (qsizetype i = 0; i < text.size(); ++i)
            StoreFormat::Put16(B(out) + 2 * i, text[i].unicode());
        return out;
    }
    static QByteArray Deflate(const QByteArray& data) {
        uLongf size = compressBound(uLong(data.size()));
        QByteArray out(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION);
        out.resize(qsizetype(size));
        return out;
    }
    static QByteArray Inflate(const QByteArray& data, qsizetype size) {
        QByteArray out(size, '\0');
        uLongf n = uLongf(size);
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(data.constData()),
                       uLong(data.size())) != Z_OK)
            return {};
        out.resize(qsizetype(n));
        return out;
    }

    // An empty record image of `blocks` blocks with its header.
    static QByteArray Record(std::uint8_t kind, CDateKey key, std::uint32_t blocks) {
        QByteArray r(qsizetype(blocks) * 128, '\0');
        StoreFormat::SRecordHeader h;
        h.kind = kind;
        h.key = key;
        h.length = blocks;
        h.Encode(B(r));
        return r;
    }
    static void Put(QByteArray& r, int offset, const QByteArray& bytes, int maxBytes) {
        std::memcpy(r.data() + offset, bytes.constData(),
                    std::size_t(std::min<qsizetype>(bytes.size(), maxBytes)));
    }
    static void PutText(QByteArray& r, int offset, int version, const QString& text, int maxBytes) {
        Put(r, offset, version <= 7 ? Ansi(text) : Utf16(text), maxBytes);
    }

    // Entry record: title colour number (up to version 5) or colours (from 6); one block
    // with the title at 24-63, or two with the title block.
    static QByteArray Entry(int version, CDateKey key, const QString& title, const QString& weather,
                            std::uint8_t colourNumber, SColours colours, bool oneBlock = false) {
        QByteArray r = Record(1, key, oneBlock ? 1 : 2);
        auto* b = B(r);
        if (version <= 5) b[64] = colourNumber;
        StoreFormat::Put32(b + 88, colours.text);
        b[92] = colours.hasBackground;
        StoreFormat::Put32(b + 96, colours.background);
        b[100] = colours.blink;
        PutText(r, 65, version, weather, 20);
        if (oneBlock)
            PutText(r, 24, version, title, 40);
        else
            PutText(r, 128, version, title, 128);
        return r;
    }

    // Plain-text record: CP932 uncompressed (to 7), UTF-16 uncompressed (8), UTF-16 with
    // its NUL, compressed (from 9).
    static QByteArray PlainText(int version, CDateKey key, const QString& text) {
        QByteArray data;
        std::uint32_t unpacked = 0;
        bool packed = false;
        if (version <= 7) {
            data = Ansi(text);
            unpacked = std::uint32_t(data.size());
        } else if (version == 8) {
            data = Utf16(text);
            unpacked = std::uint32_t(data.size());
        } else {
            const QByteArray raw = Utf16(text) + QByteArray(2, '\0');
            unpacked = std::uint32_t(raw.size());
            data = Deflate(raw);
            packed = true;
        }
        const std::uint32_t blocks =
            data.size() <= 84 ? 1 : 2 + std::uint32_t(data.size() - 84) / 128;
        QByteArray r = Record(2, key, blocks);
        auto* b = B(r);
        StoreFormat::Put32(b + 24, unpacked);
        b[28] = packed ? 1 : 0;
        StoreFormat::Put32(b + 32, std::uint32_t(data.size()));
        Put(r, 44, data, int(data.size()));
        return r;
    }

    // Sticky-note record: one block with CP932 text at 24 (to 7), three blocks after.
    static QByteArray StickyNote(int version, CDateKey key, const SNote& n) {
        QByteArray r = Record(3, key, version <= 7 ? 1 : 3);
        auto* b = B(r);
        PutText(r, 64, version, n.face, 32);
        StoreFormat::Put32(b + 96, n.width);
        StoreFormat::Put32(b + 100, n.height);
        StoreFormat::Put32(b + 104, n.weight);
        b[108] = n.italic;
        StoreFormat::Put32(b + 112, n.textColour);
        StoreFormat::Put32(b + 116, n.backColour);
        StoreFormat::Put32(b + 120, n.position);
        b[124] = n.side;
        b[125] = n.transparency;
        if (version <= 7) {
            PutText(r, 24, version, n.text, 40);
        } else {
            b[128] = n.blink;
            PutText(r, 256, version, n.text, 128);
        }
        return r;
    }

    // Attachment (kind 4) or thumbnail (kind 7) record: CP932 name at 128 and data from
    // 384 (to 7), UTF-16 name at 128 and data from 640 (from 8).
    static QByteArray Attachment(int version, CDateKey key, std::uint32_t number,
                                 const QString& name, const QByteArray& data,
                                 std::uint8_t kind = 4) {
        const int dataOffset = version <= 7 ? 384 : 640;
        const std::uint32_t blocks = std::uint32_t(dataOffset / 128 + (data.size() + 127) / 128);
        QByteArray r = Record(kind, key, blocks);
        auto* b = B(r);
        StoreFormat::Put32(b + 24, number);
        StoreFormat::Put64(b + 32, std::uint64_t(data.size()));
        StoreFormat::Put64(b + 40, 1000000001);
        StoreFormat::Put64(b + 48, 1000000002);
        StoreFormat::Put64(b + 56, 1000000003);
        b[64] = 0x20;
        PutText(r, 128, version, name, version <= 7 ? 256 : 512);
        Put(r, dataOffset, data, int(data.size()));
        return r;
    }

    // ---- Whole stores ----------------------------------------------------------------
    void Append(const QByteArray& record) { m_plain.append(record); }
    void SetPassword(const QByteArray& ansi) {
        std::memset(m_plain.data() + 28, 0, 11);
        std::memcpy(m_plain.data() + 28, ansi.constData(),
                    std::size_t(std::min<qsizetype>(11, ansi.size())));
    }
    QByteArray Plain() const {
        QByteArray out = m_plain;
        StoreFormat::Put32(B(out) + 24, std::uint32_t(out.size() / 128));
        return out;
    }
    bool Save(const QString& path) const {
        QByteArray bytes = Plain();
        CBlowfishCipher c;
        c.SetKey(CStoreKey::Application());
        c.Encipher(B(bytes), std::size_t(bytes.size()));
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private:
    static std::uint8_t* B(QByteArray& a) { return reinterpret_cast<std::uint8_t*>(a.data()); }
    QByteArray m_plain;
};

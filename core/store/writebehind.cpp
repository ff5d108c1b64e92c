#include "core/store/writebehind.h"

#include <algorithm>

void CWriteBehind::Note(CFileHandle& file, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return;
    // The span from the lowest to the highest byte noted: a stream of appends with an odd
    // small write elsewhere (a header) still asks once for a range holding both.
    if (m_bytes == 0) {
        m_from = offset;
        m_to = offset + size;
    } else {
        m_from = std::min(m_from, offset);
        m_to = std::max(m_to, offset + size);
    }
    m_bytes += size;
    if (m_bytes < kPieceBytes) return;
    file.StartWriteBack(m_from, m_to - m_from);
    m_bytes = 0;
}

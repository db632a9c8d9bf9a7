#include "net/UploadBody.h"

#include "net/TransportError.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

TransportError OpeningFailed() {
    return TransportError(QStringLiteral("Error opening input file"));
}

} // namespace

std::uint64_t ReadUploadSize(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.isFile())
        throw OpeningFailed();
    return static_cast<std::uint64_t>(info.size());
}

UploadBody::UploadBody(const QString& filePath, std::uint64_t size, UploadProgressCallback callback)
    : m_file(filePath), m_size(size), m_unread(size), m_remaining(size), m_callback(std::move(callback)) {
    // Reads go straight into the send buffer, many chunks at a time, so no extra buffering helps.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw OpeningFailed();
}

std::optional<size_t> UploadBody::Fill(char* buffer, size_t capacity) {
    size_t handed = 0;
    while (handed < capacity) {
        if (m_chunk_offset < m_chunk_length) {
            const size_t count = std::min<size_t>(capacity - handed, m_chunk_length - m_chunk_offset);
            std::memcpy(buffer + handed, m_chunk.data() + m_chunk_offset, count);
            handed += count;
            m_chunk_offset += count;
            if (m_chunk_offset == m_chunk_length) {
                const std::uint64_t length = m_chunk_length;
                m_chunk_length = m_chunk_offset = 0;
                FinishChunk(length);
            }
            continue;
        }
        if (m_unread == 0)
            break;
        const size_t room = capacity - handed;
        const std::uint64_t whole = m_unread <= room ? m_unread : room - room % kChunkSize;
        if (whole > 0 ? !ReadWholeChunks(buffer + handed, whole) : !StageNextChunk())
            return std::nullopt;
        handed += whole;
    }
    return handed;
}

bool UploadBody::ReadWholeChunks(char* buffer, std::uint64_t count) {
    if (m_file.read(buffer, static_cast<qint64>(count)) != static_cast<qint64>(count)) {
        m_read_failed = true;
        return false;
    }
    m_unread -= count;
    for (std::uint64_t done = 0; done < count; done += kChunkSize)
        FinishChunk(std::min(count - done, kChunkSize));
    return true;
}

bool UploadBody::StageNextChunk() {
    const std::uint64_t chunk = std::min(m_unread, kChunkSize);
    if (m_file.read(m_chunk.data(), static_cast<qint64>(chunk)) != static_cast<qint64>(chunk)) {
        m_read_failed = true;
        return false;
    }
    m_unread -= chunk;
    m_chunk_length = chunk;
    m_chunk_offset = 0;
    return true;
}

void UploadBody::FinishChunk(std::uint64_t length) {
    m_remaining -= length;
    if (m_callback && IsReportedAfterChunk(m_size, m_remaining))
        m_callback(m_size, m_remaining);
}

void UploadBody::ReportEnd() const {
    if (m_callback)
        m_callback(m_size, m_remaining);
}

#pragma once

#include "net/UploadProgress.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The size of a file that can be uploaded; throws TransportError when there is none.
std::uint64_t ReadUploadSize(const QString& filePath);

// Streams a file into the HTTP layer's send buffer in 1024-byte chunks and applies the progress
// rule once per chunk. As many whole chunks as the send buffer takes are read straight into it in
// one go: how the bytes are handed to the HTTP layer changes neither the bytes on the wire nor the
// progress calls, and one call per chunk would cost most of the throughput. A chunk that does not
// fit whole goes through a chunk-sized buffer of its own.
class UploadBody {
public:
    static constexpr std::uint64_t kChunkSize = 1024;

    // Opens the file for reading; throws TransportError when it cannot be opened.
    UploadBody(const QString& filePath, std::uint64_t size, UploadProgressCallback callback);

    // Copies up to `capacity` bytes into `buffer`; 0 once everything was handed over, and no value
    // when the file could not be read.
    std::optional<size_t> Fill(char* buffer, size_t capacity);

    bool HasStarted() const { return m_remaining < m_size || m_chunk_offset > 0; }
    bool IsComplete() const { return m_remaining == 0; }
    bool ReadFailed() const { return m_read_failed; }

    // The final call, once the server has taken the request.
    void ReportEnd() const;

private:
    bool ReadWholeChunks(char* buffer, std::uint64_t count);
    bool StageNextChunk();
    void FinishChunk(std::uint64_t length);

    QFile m_file;
    std::uint64_t m_size;
    std::uint64_t m_unread;    // bytes not yet read from the file
    std::uint64_t m_remaining; // bytes not yet handed over
    UploadProgressCallback m_callback;
    // The chunk that did not fit whole into the send buffer, as far as it is handed over.
    std::array<char, kChunkSize> m_chunk{};
    std::uint64_t m_chunk_length = 0;
    std::uint64_t m_chunk_offset = 0;
    bool m_read_failed = false;
};

#include "tests/support/decode_bytes.h"

#include "decoder/decoder.h"

std::FILE* bytes_stream(const bytes& content)
{
    std::FILE* stream = std::tmpfile();
    if (!stream)
        return nullptr;
    // An empty vector's data() may be null, which fwrite must not get.
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), stream) != content.size()) {
        std::fclose(stream);
        return nullptr;
    }
    std::rewind(stream);
    return stream;
}

bytes decode_bytes(const bytes& data, uint32_t original_size, bool stored)
{
    std::FILE* stream = bytes_stream(data);
    if (!stream)
        return {};
    decoder_stream = stream;
    decoder_original_size = original_size;
    decoder_stored = stored ? 1 : 0;
    bytes out;
    if (decoder_start() == 0)
        for (int16_t c; (c = decoder_next()) != -1;)
            out.push_back(static_cast<uint8_t>(c));
    std::fclose(stream);
    return out;
}

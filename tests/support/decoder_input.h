// A member's bytes as the decoder's input, for tests of what pulls bytes
// through decoder_next.
#pragma once

#include "decoder/decoder.h"
#include "tests/support/scratch.h"

#include <cstdio>

// A temporary file holding the given bytes, read from the start, and made
// the decoder's input.
struct input_file {
    std::FILE* file;
    explicit input_file(const bytes& data) : file(std::tmpfile())
    {
        if (!data.empty())
            std::fwrite(data.data(), 1, data.size(), file);
        std::rewind(file);
        decoder_stream = file;
    }
    ~input_file()
    {
        std::fclose(file);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    long taken() const
    {
        return std::ftell(file);
    }
};

// The bytes as a stored member that the decoder has been started on: it
// yields exactly these bytes, then -1.
struct stored_member {
    input_file input;
    explicit stored_member(const bytes& data) : input(data)
    {
        decoder_original_size = static_cast<uint32_t>(data.size());
        decoder_stored = 1;
        decoder_start();
    }
};

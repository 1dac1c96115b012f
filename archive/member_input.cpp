/*
 * Binds an archive in a file or in memory to a reader and brackets the decoding of each member.
 * Opening comes first, then start and finish in pairs; the carry lives on between members.
 */
#include "archive/member_sink.h"

void member_input_open_file(member_input& input, std::FILE* archive, const char* archive_path)
{
    input.archive = archive;
    input.archive_path = archive_path;
    input.decoding = false;
    archive_reader_open_file(input.reader, archive);
}

void member_input_open_memory(member_input& input, std::span<const uint8_t> archive, const char* archive_path)
{
    input.archive = nullptr;
    input.archive_path = archive_path;
    input.decoding = false;
    archive_reader_open_memory(input.reader, archive);
}

void member_input_seek_data(member_input& input, int32_t data_offset)
{
    if (data_offset >= 0)
        archive_reader_move_to(input.reader, static_cast<uint64_t>(data_offset));
}

bool member_input_start(member_input& input, member_method method, uint64_t original_size)
{
    // Set before the decoder starts, so that finish also runs after a failed start.
    input.decoding = true;
    return member_decoder_start(input.decoder, method, input.reader.source, original_size, input.carry);
}

void member_input_finish(member_input& input)
{
    if (!input.decoding)
        return;
    input.decoding = false;
    member_decode_end end = member_decoder_finish(input.decoder);
    decoder_carry_apply(input.carry, end);
    // Puts the reader where the decoder's stream ended.
    archive_reader_move_to(input.reader, end.stream_position);
}

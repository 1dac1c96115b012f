#!/usr/bin/env python3
"""A second member decoder, in Python, that shares no code with the C++
decoder or the packer.

The C++ decoder and the packer use one adaptive Huffman model, so a fault in
that model would show up on both sides and every round trip would still pass.
This script decodes members on its own, bit for bit, and its results become the
golden vectors that tests/golden_decoder_test.cpp checks the C++ decoder
against.

    python3 tools/reference_decoder.py --self-test
        checks the decoder against small hand-made inputs whose results are
        known (codes of a fresh tree, position codes, a six-byte member).

    python3 tools/reference_decoder.py --golden > tests/golden/decoder_vectors.txt
        regenerates the golden vectors. If the golden results change, confirm
        that the change was intentional: review the difference with git diff
        before committing it.

Standard library only.
"""

import sys
import time

# Tree of the adaptive Huffman model: 314 symbols (256 literal bytes and the
# match lengths 3 to 60), 627 nodes, the root at the top position.
symbol_count = 314
node_count = 2 * symbol_count - 1
root_node = node_count - 1
weight_limit = 0x8000

# The window holds the last 4,096 bytes; a member starts writing 60 bytes
# (the longest match) before its end, behind 4,036 spaces.
window_size = 4096
initial_write_position = window_size - 60

# Zero bytes past the end of the input that coded data may use.
zero_tail_bytes = 8


def build_position_tables():
    """The upper 6 bits of a match position, and the length of the prefix code
    that carries them, for every value of the first eight bits of the code."""
    # (number of values of the upper bits, code length in bits), handed out
    # in increasing order of the upper bits from the code 000 upward.
    groups = [(1, 3), (3, 4), (8, 5), (12, 6), (24, 7), (16, 8)]
    high = []
    length = []
    upper = 0
    for values, bits in groups:
        for _ in range(values):
            entries = 1 << (8 - bits)
            high.extend([upper] * entries)
            length.extend([bits] * entries)
            upper += 1
    assert len(high) == 256 and upper == 64
    return high, length


position_high_table, position_length_table = build_position_tables()


class ReferenceDecoder:
    """One decoder for a whole run: the window's last 60 bytes outlive a
    member, everything else is reset by decoder_start."""

    def __init__(self):
        self.decoder_stream = b""
        self.stream_offset = 0
        self.decoder_original_size = 0
        self.decoder_stored = 0
        self.bit_buffer = 0
        self.bit_count = 0
        # Entry 627 of the weights is a sentinel heavier than any node.
        self.node_weight = [0] * (node_count + 1)
        self.node_child = [0] * node_count
        self.node_parent = [0] * (node_count + symbol_count)
        # The bytes the first member finds behind the spaces are zeros.
        self.window = bytearray(window_size)
        self.write_position = 0
        self.copying = 0
        self.copy_position = 0
        self.copy_end = 0
        self.produced_count = 0
        self.data_ended = 0
        self.rebuild_count = 0
        self.symbol_total = 0

    # Bit reader ---------------------------------------------------------

    def stream_offset_taken(self):
        return self.stream_offset

    def stream_position(self):
        # A read at the end of the input takes nothing.
        return min(self.stream_offset, len(self.decoder_stream))

    def bits_used(self):
        return self.stream_offset * 8 - self.bit_count

    def data_overrun(self):
        # Past the end of the input, 8 zero bytes stand in for the few bytes
        # a byte-wise reader takes beyond the bits it uses; a symbol whose
        # bits reach beyond them ends the member's data.
        return self.bits_used() > (len(self.decoder_stream) + zero_tail_bytes) * 8

    def next_stream_byte(self):
        # A byte past the end of the input counts as 0x00.
        if self.stream_offset < len(self.decoder_stream):
            value = self.decoder_stream[self.stream_offset]
        else:
            value = 0
        self.stream_offset += 1
        return value

    def refill(self):
        # Refills whenever 8 or fewer bits are buffered, also when exactly
        # 8 are there; the buffer is 16 bits wide, left-aligned.
        while self.bit_count <= 8:
            self.bit_buffer |= self.next_stream_byte() << (8 - self.bit_count)
            self.bit_count += 8

    def read_bit(self):
        self.refill()
        bit = self.bit_buffer >> 15
        self.bit_buffer = (self.bit_buffer << 1) & 0xFFFF
        self.bit_count -= 1
        return bit

    def read_eight_bits(self):
        self.refill()
        bits = self.bit_buffer >> 8
        self.bit_buffer = (self.bit_buffer << 8) & 0xFFFF
        self.bit_count -= 8
        return bits

    # Adaptive Huffman model ---------------------------------------------

    def model_reset(self):
        weight = self.node_weight
        child = self.node_child
        parent = self.node_parent
        for s in range(symbol_count):
            weight[s] = 1
            child[s] = node_count + s
            parent[node_count + s] = s
        i = 0
        for j in range(symbol_count, node_count):
            weight[j] = weight[i] + weight[i + 1]
            child[j] = i
            parent[i] = parent[i + 1] = j
            i += 2
        weight[node_count] = 0xFFFF
        parent[root_node] = 0

    def decode_symbol(self):
        child = self.node_child
        n = child[root_node]
        while n < node_count:
            n = child[n + self.read_bit()]
        symbol = n - node_count
        self.model_update(symbol)
        self.symbol_total += 1
        return symbol

    def model_update(self, symbol):
        if self.node_weight[root_node] == weight_limit:
            self.model_rebuild()
        weight = self.node_weight
        child = self.node_child
        parent = self.node_parent
        n = parent[node_count + symbol]
        while True:
            weight[n] += 1
            k = weight[n]
            # Only a strictly heavier node breaks the order; an equal
            # neighbour leaves everything in place.
            if k > weight[n + 1]:
                l = n + 1
                while weight[l + 1] < k:
                    l += 1
                weight[n] = weight[l]
                weight[l] = k
                i = child[n]
                parent[i] = l
                if i < node_count:
                    parent[i + 1] = l
                j = child[l]
                child[l] = i
                parent[j] = n
                if j < node_count:
                    parent[j + 1] = n
                child[n] = j
                n = l
            n = parent[n]
            if n == 0:
                break

    def model_rebuild(self):
        self.rebuild_count += 1
        weight = self.node_weight
        child = self.node_child
        parent = self.node_parent
        # The leaves, in their order, with their weights halved rounding up.
        j = 0
        for i in range(node_count):
            if child[i] >= node_count:
                weight[j] = (weight[i] + 1) // 2
                child[j] = child[i]
                j += 1
        assert j == symbol_count
        # Each new node goes after all nodes of its weight or less.
        i = 0
        for j in range(symbol_count, node_count):
            f = weight[i] + weight[i + 1]
            k = j - 1
            while weight[k] > f:
                k -= 1
            k += 1
            weight[k + 1:j + 1] = weight[k:j]
            child[k + 1:j + 1] = child[k:j]
            weight[k] = f
            child[k] = i
            i += 2
        for i in range(node_count):
            k = child[i]
            if k >= node_count:
                parent[k] = i
            else:
                parent[k] = parent[k + 1] = i

    # Sliding-window decoder ---------------------------------------------

    def decoder_start(self):
        self.bit_buffer = 0
        self.bit_count = 0
        self.data_ended = 0
        if self.decoder_original_size == 0:
            return 1
        if self.decoder_stored:
            # A stored member is copied byte for byte; the model and the
            # window are left alone.
            self.produced_count = 0
            return 0
        self.model_reset()
        self.window[0:initial_write_position] = b" " * initial_write_position
        self.write_position = initial_write_position
        self.produced_count = 0
        self.copy_position = 0
        self.copying = 0
        return 0

    def decode_position(self):
        b = self.read_eight_bits()
        upper = position_high_table[b]
        for _ in range(position_length_table[b] - 2):
            b = ((b << 1) + self.read_bit()) & 0xFFFF
        return upper * 64 + (b & 0x3F)

    def decoder_next(self):
        if self.produced_count >= self.decoder_original_size or self.data_ended:
            return -1
        if self.decoder_stored:
            # A stored member takes no byte past the end of its input.
            if self.stream_offset >= len(self.decoder_stream):
                self.data_ended = 1
                return -1
            self.produced_count += 1
            return self.next_stream_byte()
        if self.copying:
            byte = self.window[self.copy_position & 0xFFF]
            self.copy_position += 1
        else:
            s = self.decode_symbol()
            if s <= 255:
                byte = s
            else:
                p = self.decode_position()
                # The copy position counts on past 4095; only the window
                # read masks it.
                self.copy_position = (self.write_position - p - 1) & 0xFFF
                self.copy_end = self.copy_position + s - 253
                self.copying = 1
                byte = self.window[self.copy_position & 0xFFF]
                self.copy_position += 1
            if self.data_overrun():
                self.copying = 0
                self.data_ended = 1
                return -1
        if self.copy_position >= self.copy_end:
            self.copying = 0
        self.window[self.write_position] = byte
        self.write_position = (self.write_position + 1) & 0xFFF
        self.produced_count += 1
        return byte

    def decode_member(self, data, original_size, stored):
        """All bytes of one member, or None when decoder_start refuses it."""
        self.decoder_stream = data
        self.stream_offset = 0
        self.decoder_original_size = original_size
        self.decoder_stored = stored
        if self.decoder_start() != 0:
            return None
        out = bytearray()
        while True:
            byte = self.decoder_next()
            if byte < 0:
                return bytes(out)
            out.append(byte)


# Inputs of the golden vectors --------------------------------------------


def xorshift32_bytes(seed, count):
    """The low 8 bits of successive xorshift32 states after the seed."""
    x = seed & 0xFFFFFFFF
    out = bytearray(count)
    for i in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x & 0xFF
    return bytes(out)


def member_input(source, parameter, length):
    """The input bytes of one vector: "xorshift32 SEED" (seed in hex),
    "fill BYTE" (one byte value in hex, repeated) or "bytes HEX" (the input
    written out; the length must match)."""
    if source == "xorshift32":
        return xorshift32_bytes(int(parameter, 16), length)
    if source == "fill":
        return bytes([int(parameter, 16)]) * length
    if source == "bytes":
        data = bytes.fromhex(parameter)
        assert len(data) == length
        return data
    raise ValueError("unknown input source " + source)


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


# A member that reads back the 60 window bytes a new member does not fill:
# symbol 313 (a match of 60, code 11000101 in a fresh tree) at position 4095
# (11111111 111111) copies window indexes 4036 to 4095 onto themselves.
TAIL_PROBE = ("bytes", "C5FFFF", 3, 60, 0)

# Members decoded in this order in one run; each is (input source, its
# parameter, input length in bytes, original size, stored flag).
GOLDEN_MEMBERS = [
    # The first member finds zero bytes behind the spaces.
    TAIL_PROBE,
    # A literal A and a match of 5 at distance 1: six letters A from 26 bits.
    ("bytes", "E6C70000", 4, 6, 0),
    # Short members of random bits.
    ("xorshift32", "00000001", 16, 40, 0),
    ("xorshift32", "9E3779B9", 3, 1, 0),
    ("xorshift32", "0BADC0DE", 64, 700, 0),
    # A long member of random bits, decoded through several tree rebuilds,
    # whose input lasts to the end.
    ("xorshift32", "2545F491", 300000, 1500000, 0),
    TAIL_PROBE,
    # Input far shorter than the member needs: it decodes on from 8 zero
    # bytes and then stops short.
    ("xorshift32", "DEADBEEF", 50, 20000, 0),
    # A stored member, 40 bytes short of its size: it stops at the end of its
    # input, and leaves the window as the member before it left it, which the
    # probe after it shows.
    ("xorshift32", "C0FFEE01", 360, 400, 1),
    TAIL_PROBE,
    # Original size 0: refused, and nothing but the bit reader is reset.
    ("xorshift32", "00C0FFEE", 16, 0, 0),
    # Zero bytes only, and 0xFF bytes only.
    ("fill", "00", 4096, 60000, 0),
    TAIL_PROBE,
    ("fill", "FF", 200000, 300000, 0),
    TAIL_PROBE,
    # A match cut off by the end of the member after its first byte.
    ("bytes", "C5FFFF", 3, 1, 0),
    # A medium member of random bits whose input runs out part of the way.
    ("xorshift32", "12345678", 4000, 40000, 0),
    TAIL_PROBE,
    # Members that end well inside their input, past many refills of an
    # input buffer: where they leave the stream is the point.
    ("xorshift32", "CAFEF00D", 70000, 123457, 0),
    ("xorshift32", "CAFEF00D", 70000, 400003, 0),
    TAIL_PROBE,
    ("xorshift32", "5EED0001", 40000, 33333, 1),
    ("fill", "A5", 90000, 250000, 0),
    TAIL_PROBE,
]

GOLDEN_HEADER = """\
# Golden results of the member decoder, made by tools/reference_decoder.py, a
# Python decoder that shares no code with the C++ decoder or the packer.
# Regenerate with
#   python3 tools/reference_decoder.py --golden > tests/golden/decoder_vectors.txt
# If the golden results change, confirm that the change was intentional.
#
# The members are decoded one after another in one run, in file order: the
# window's last 60 bytes (indexes 4036 to 4095) carry over from member to
# member, and the first member finds zero bytes there.
#
# One member per line, fields separated by single spaces:
#   1 source     "xorshift32", "fill" or "bytes": how the input is made
#   2 parameter  xorshift32: the seed in hex. Each input byte is the low 8 bits
#                of the next state of x ^= x << 13; x ^= x >> 17; x ^= x << 5
#                on 32-bit unsigned x, starting from the seed.
#                fill: one byte value in hex, repeated.
#                bytes: the input itself in hex.
#   3 input      input length in bytes; the decoder reads zero bytes past it,
#                8 at most (see field 8)
#   4 size       original size: the number of bytes the member decodes to
#   5 stored     1: the input is copied as it is; 0: the input is compressed
#   6 hash       64-bit FNV-1a of the output bytes, 16 hex digits (offset basis
#                cbf29ce484222325, prime 100000001b3; for size 0, where the
#                start of decoding is refused, the hash of no bytes)
#   7 first      the first 16 output bytes in hex (fewer when the member is
#                shorter), "-" for no bytes
#   8 ended      1: the input ended first and the member stopped short, at
#                the last symbol whose bits lie within 8 zero bytes past the
#                input's end (a stored member: at the input's end); the hash
#                and first bytes are then those of the bytes produced
#   9 taken      input bytes a reader taking one byte at a time has taken
#                when the member is over (refilling to 9 bits or more before
#                each read), never more than the input holds: where the
#                member leaves the stream
"""


def golden(out, err):
    decoder = ReferenceDecoder()
    out.write(GOLDEN_HEADER)
    started = time.perf_counter()
    for source, parameter, length, size, stored in GOLDEN_MEMBERS:
        data = member_input(source, parameter, length)
        symbols_before = decoder.symbol_total
        rebuilds_before = decoder.rebuild_count
        member_started = time.perf_counter()
        result = decoder.decode_member(data, size, stored)
        if size == 0:
            assert result is None
            result = b""
        assert len(result) == size or decoder.data_ended
        first = result[:16].hex() if result else "-"
        out.write(
            "%s %s %d %d %d %016x %s %d %d\n"
            % (source, parameter, length, size, stored, fnv1a64(result), first, decoder.data_ended,
               decoder.stream_position())
        )
        err.write(
            "%-10s %-8s input %7d size %8d stored %d: %6d symbols, %d rebuilds, %7d input bytes taken, %.2f s\n"
            % (
                source,
                parameter,
                length,
                size,
                stored,
                decoder.symbol_total - symbols_before,
                decoder.rebuild_count - rebuilds_before,
                decoder.stream_offset_taken(),
                time.perf_counter() - member_started,
            )
        )
    err.write("all members: %.2f s\n" % (time.perf_counter() - started))


# Self-test -----------------------------------------------------------------


def bits_to_bytes(bits):
    """Bits written as '0'/'1' (spaces ignored), packed most significant bit
    first and padded with zero bits to whole bytes."""
    bits = bits.replace(" ", "")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def fresh_decoder(data, original_size=1, stored=0):
    decoder = ReferenceDecoder()
    decoder.decoder_stream = data
    decoder.stream_offset = 0
    decoder.decoder_original_size = original_size
    decoder.decoder_stored = stored
    assert decoder.decoder_start() == 0
    return decoder


def symbol_code(decoder, symbol):
    """The current code of a symbol as '0'/'1', read from its leaf upwards."""
    code = ""
    n = decoder.node_parent[node_count + symbol]
    while n != root_node:
        up = decoder.node_parent[n]
        code = str(n - decoder.node_child[up]) + code
        n = up
    return code


def check_tree(decoder):
    """The invariants of the tree: ordered weights, sums, adjacent children,
    parents that point back."""
    weight = decoder.node_weight
    child = decoder.node_child
    parent = decoder.node_parent
    assert weight[node_count] == 0xFFFF
    assert parent[root_node] == 0
    assert weight[root_node] <= weight_limit
    leaves = 0
    for n in range(node_count):
        assert weight[n] >= 1
        if n + 1 < node_count:
            assert weight[n] <= weight[n + 1], n
        c = child[n]
        if c >= node_count:
            assert parent[c] == n
            leaves += 1
        else:
            assert c + 1 < n
            assert weight[n] == weight[c] + weight[c + 1]
            assert parent[c] == n and parent[c + 1] == n
    assert leaves == symbol_count
    assert sum(weight[n] for n in range(node_count) if child[n] >= node_count) == weight[root_node]


def test_bit_reader():
    # The first read_bit takes two bytes and returns the top bit of the first.
    d = fresh_decoder(bytes([0x80, 0x00, 0xFF]))
    assert d.read_bit() == 1 and d.stream_offset == 2 and d.bit_count == 15
    # read_eight_bits with exactly 8 bits buffered takes one byte more first.
    d = fresh_decoder(bytes([0xA5, 0x3C, 0x0F]))
    assert d.read_eight_bits() == 0xA5 and d.bit_count == 8 and d.stream_offset == 2
    assert d.read_eight_bits() == 0x3C and d.stream_offset == 3 and d.bit_count == 8
    # Three bits, then eight: the byte's other five bits and the next three.
    d = fresh_decoder(bytes([0b10110011, 0b01011100]))
    assert [d.read_bit() for _ in range(3)] == [1, 0, 1]
    assert d.read_eight_bits() == 0b10011010
    # Past the end of the input the bits are zeros.
    d = fresh_decoder(bytes([0xFF]))
    assert d.read_bit() == 1 and d.read_eight_bits() == 0b11111110
    assert all(d.read_bit() == 0 for _ in range(40))
    assert d.read_eight_bits() == 0


def test_fresh_codes():
    d = fresh_decoder(bits_to_bytes("00000000"))
    assert d.decode_symbol() == 116
    d = fresh_decoder(bits_to_bytes("111001101"))
    assert d.decode_symbol() == 65
    # Symbols 116 to 313 have the 8-bit codes s - 116, symbols 0 to 115 the
    # 9-bit codes 396 + s.
    d = fresh_decoder(b"")
    check_tree(d)
    assert d.node_weight[root_node] == 314
    for s in range(symbol_count):
        expected = format(s - 116, "08b") if s >= 116 else format(396 + s, "09b")
        assert symbol_code(d, s) == expected, s
    assert symbol_code(d, 0) == "110001100" and symbol_code(d, 115) == "111111111"
    assert symbol_code(d, 116) == "00000000" and symbol_code(d, 313) == "11000101"


def test_first_update():
    d = fresh_decoder(bits_to_bytes("111001101"))
    assert d.decode_symbol() == 65
    assert d.node_parent[node_count + 65] == 313
    assert d.node_parent[node_count + 313] == 65
    assert symbol_code(d, 65) == "11000101"
    assert symbol_code(d, 313) == "111001101"
    assert symbol_code(d, 258) == "10001110"
    check_tree(d)
    # Symbol 313 at position 313 grows to 2, equal to its neighbour at 314
    # (leaves 0 and 1): nothing moves.
    d = fresh_decoder(b"")
    d.model_update(313)
    assert d.node_parent[node_count + 313] == 313
    assert d.node_weight[313] == 2 and d.node_weight[314] == 2
    check_tree(d)


def test_rebuild():
    # The first rebuild comes inside the update of the 32,455th symbol.
    d = fresh_decoder(xorshift32_bytes(0x13579BDF, 60000))
    for _ in range(32454):
        d.decode_symbol()
    assert d.rebuild_count == 0 and d.node_weight[root_node] == weight_limit
    check_tree(d)
    d.decode_symbol()
    assert d.rebuild_count == 1 and d.node_weight[root_node] < weight_limit
    check_tree(d)
    # Halving rounds up: 1 and 2 give 1, 3 gives 2, 32455 gives 16228.
    d = fresh_decoder(b"")
    leaf_weights = [1] * 310 + [2, 3, 1, 32455]
    d.node_weight[0:symbol_count] = sorted(leaf_weights)
    d.model_rebuild()
    halved = sorted(d.node_weight[n] for n in range(node_count) if d.node_child[n] >= node_count)
    assert halved == sorted([1] * 310 + [1, 2, 1, 16228])
    check_tree(d)
    # Equal weights: a rebuilt node lands after the nodes of its weight.
    d = fresh_decoder(b"")
    d.node_weight[0:symbol_count] = [1, 1, 3, 3] + [5] * 310
    d.model_rebuild()
    # Halved: 1, 1, 2, 2, 3 ... The first pair (1 + 1 = 2) goes after the
    # two leaves of weight 2, at position 4; the leaves of weight 3 follow.
    assert d.node_weight[0:6] == [1, 1, 2, 2, 2, 3]
    assert d.node_child[4] == 0 and d.node_child[5] >= node_count
    check_tree(d)


def test_position_codes():
    cases = [
        ("00000000 0", 0),
        ("00000000 1", 1),
        ("00100101 11", 87),
        ("01010000 111", 263),
        ("11111111 101010", 4074),
        ("11111111 111111", 4095),
    ]
    for bits, position in cases:
        d = fresh_decoder(bits_to_bytes(bits))
        assert d.decode_position() == position, bits
    assert position_high_table[0x57] == 4 and position_high_table[0x58] == 5
    rows = [(0x00, 0, 3), (0x20, 1, 4), (0x50, 4, 5), (0x90, 12, 6), (0xC0, 24, 7), (0xF0, 48, 8)]
    for first_byte, upper, bits in rows:
        assert position_high_table[first_byte] == upper
        assert position_length_table[first_byte] == bits
    assert position_high_table[0xFF] == 63 and position_length_table[0xFF] == 8


def test_worked_member():
    d = ReferenceDecoder()
    out = d.decode_member(bytes([0xE6, 0xC7, 0x00, 0x00]), 6, 0)
    assert out == b"A" * 6
    assert d.copy_position == 4041 and d.copying == 0
    assert d.decoder_next() == -1 and d.decoder_next() == -1
    # By the end of call 2 the reader has taken five bytes, one beyond the data.
    d = fresh_decoder(bytes([0xE6, 0xC7, 0x00, 0x00]), 6)
    assert d.decoder_next() == 0x41 and d.decoder_next() == 0x41
    assert d.stream_offset == 5


def test_window():
    # A match at position 10 at the start copies spaces from index 4025.
    # Symbol 258 (length 5) is 10001110; position 10 is 00000101 0.
    d = ReferenceDecoder()
    assert d.decode_member(bits_to_bytes("10001110 00000101 0"), 5, 0) == b" " * 5
    # Position 4095 at the start reads the window's tail: zeros in the first
    # member, later what earlier members left there.
    d = ReferenceDecoder()
    probe = bytes.fromhex(TAIL_PROBE[1])
    assert d.decode_member(probe, 60, 0) == bytes(60)
    d.window[4036:4096] = bytes(range(60))
    assert d.decode_member(probe, 60, 0) == bytes(range(60))
    # Size 1 with a match: only the match's first byte.
    assert d.decode_member(probe, 1, 0) == b"\x00"
    # Distance 1, length 60 repeats the last byte: literal 'B' (symbol 66,
    # 9-bit code 110001100 + 66 = 111001110), then 313 at position 0. After
    # the first update, 313 has the code 111001110 and 66 the code 11000101.
    d = ReferenceDecoder()
    out = d.decode_member(bits_to_bytes("111001110 111001110 00000000 0"), 61, 0)
    assert out == b"B" * 61
    # A copy that crosses the end of the window wraps while the end test
    # uses the unwrapped position: start 4094, length 5.
    d = fresh_decoder(b"")
    d.window[4094:4096] = b"xy"
    d.window[0:3] = b"zuv"
    d.copying = 1
    d.copy_position = 4094
    d.copy_end = 4099
    d.decoder_original_size = 5
    assert bytes(d.decoder_next() for _ in range(5)) == b"xyzuv"
    assert d.copying == 0 and d.copy_position == 4099


def test_stored_and_refused():
    d = ReferenceDecoder()
    d.window[:] = bytes(i & 0xFF for i in range(window_size))
    before = bytes(d.window)
    assert d.decode_member(b"abc", 5, 1) == b"abc" and d.data_ended
    assert d.decode_member(b"abc", 3, 1) == b"abc" and not d.data_ended
    assert bytes(d.window) == before
    assert d.decode_member(b"abc", 0, 1) is None
    assert d.decode_member(b"abc", 0, 0) is None
    assert bytes(d.window) == before


def test_data_end():
    # Zero bits: 00000000 is symbol 116 (the letter t), then a match of 60 at
    # position 0, 25 bits in all; the member stops at the last symbol whose
    # bits lie within the 8 zero bytes behind the one byte of input.
    d = ReferenceDecoder()
    out = d.decode_member(b"\x00", 5000, 0)
    assert out[:61] == b"t" * 61 and len(out) < 5000 and d.data_ended
    assert d.bits_used() > 72 and d.decoder_next() == -1
    # The same bits written out in full go on.
    d = ReferenceDecoder()
    assert len(d.decode_member(bytes(2000), 5000, 0)) == 5000 and not d.data_ended


def test_long_random_member():
    # Many symbols and rebuilds keep the tree well formed.
    d = ReferenceDecoder()
    out = d.decode_member(xorshift32_bytes(0x2468ACE0, 120000), 500000, 0)
    assert len(out) == 500000 and d.rebuild_count >= 2
    check_tree(d)


def self_test():
    tests = [
        test_bit_reader,
        test_fresh_codes,
        test_first_update,
        test_rebuild,
        test_position_codes,
        test_worked_member,
        test_window,
        test_stored_and_refused,
        test_data_end,
        test_long_random_member,
    ]
    for test in tests:
        test()
        print("ok  " + test.__name__)
    print("self-test passed")


def main(argv):
    if argv == ["--self-test"]:
        self_test()
        return 0
    if argv == ["--golden"]:
        golden(sys.stdout, sys.stderr)
        return 0
    sys.stderr.write("usage: reference_decoder.py --self-test | --golden\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

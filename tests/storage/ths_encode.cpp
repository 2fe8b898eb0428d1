// Test tool: compresses a file with heatshrink into the ".ths" layout the
// firmware reads: "HSDS", version, window and lookahead sizes, then data.
// Usage: ths_encode INPUT OUTPUT [WINDOW_SZ2 [LOOKAHEAD_SZ2]]

#include <heatshrink_encoder.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if(argc < 3) {
        std::fprintf(stderr, "usage: ths_encode INPUT OUTPUT [WINDOW_SZ2 [LOOKAHEAD_SZ2]]\n");
        return 2;
    }
    // Both sizes are base-2 exponents given as text, and the atoi result is truncated to uint8_t,
    // so with no arguments the window is 2^13 bytes and the lookahead 2^6.
    uint8_t window = argc > 3 ? static_cast<uint8_t>(std::atoi(argv[3])) : 13;
    uint8_t lookahead = argc > 4 ? static_cast<uint8_t>(std::atoi(argv[4])) : 6;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), {});
    if(!in.good() && !in.eof()) return 1;

    heatshrink_encoder* encoder = heatshrink_encoder_alloc(window, lookahead);
    if(!encoder) return 1;
    // Seven-byte header: the magic, format version 1, then the two exponents exactly as given to
    // the encoder, so a reader can set up a matching decoder.
    std::vector<uint8_t> output = {'H', 'S', 'D', 'S', 1, window, lookahead};
    uint8_t buffer[4096];
    size_t done = 0;
    // Polls until the encoder has nothing more and appends each chunk, returning false on any
    // other poll result. It must run after every sink and every finish step, or the encoder's
    // output backs up.
    auto drain = [&] {
        HSE_poll_res poll;
        do {
            size_t produced = 0;
            poll = heatshrink_encoder_poll(encoder, buffer, sizeof(buffer), &produced);
            output.insert(output.end(), buffer, buffer + produced);
        } while(poll == HSER_POLL_MORE);
        return poll == HSER_POLL_EMPTY;
    };
    // A sink may take only part of what is left, so done advances by sunk and the loop repeats
    // until every byte is in.
    while(done < input.size()) {
        size_t sunk = 0;
        if(heatshrink_encoder_sink(encoder, input.data() + done, input.size() - done, &sunk) < 0) {
            return 1;
        }
        done += sunk;
        if(!drain()) return 1;
    }
    // Each round of finish that still has output pending needs a drain. The loop ends when finish
    // reports it is done.
    while(heatshrink_encoder_finish(encoder) == HSER_FINISH_MORE) {
        if(!drain()) return 1;
    }
    heatshrink_encoder_free(encoder);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(output.data()),
              static_cast<std::streamsize>(output.size()));
    return out.good() ? 0 : 1;
}

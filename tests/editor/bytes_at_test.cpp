// The file's bytes as the editor shows them: the window's own, typed-over ones included,
// and the file's on either side of it, never past the file's end.

#include "bytes_at.h"
#include "editor_harness.h"
#include "editor_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class BytesAt : public EditorTest {
  protected:
    // A file of 0x308 counting bytes, the second window shown, its first byte typed
    // over with AB and not saved; the cursor then on the window's byte 1.
    void SetUp() override {
        EditorTest::SetUp();
        open_file(counting_bytes(0x308));
        run_keys({K_PGDN, 'A', 'B'});
    }
};

std::vector<uint8_t> read_bytes(uint64_t pos, size_t want) {
    std::vector<uint8_t> out(want);
    out.resize(bytes_at(pos, out.data(), want));
    return out;
}

} // namespace

TEST_F(BytesAt, TakesTheWindowAsTypedAndTheFileAroundIt) {
    ASSERT_EQ(ed.window.offset, 0x100u);
    struct Case {
        uint64_t pos;
        size_t want;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0x100, 4, {0xAB, 0x01, 0x02, 0x03}}, // inside the window
        {0xFE, 4, {0xFE, 0xFF, 0xAB, 0x01}},  // the file's up to the window, then its own
        {0x1FE, 4, {0xFE, 0xFF, 0x00, 0x01}}, // past the window, the file's
        {0x10, 3, {0x10, 0x11, 0x12}},        // away from the window
        {0x306, 8, {0x06, 0x07}},             // cut at the file's end
        {0x308, 4, {}},                       // the end itself
        {0x1000, 4, {}},                      // beyond it
    };
    for (const Case& c : cases) EXPECT_EQ(read_bytes(c.pos, c.want), c.bytes) << std::hex << c.pos;
}

TEST_F(BytesAt, AtTheCursorStartsAtItsByte) {
    uint8_t out[3];
    ASSERT_EQ(bytes_at_cursor(out, sizeof out), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
}

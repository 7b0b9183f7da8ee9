// State: reads mark (marked_range), file; changes reply, mark (drop_mark), window and the
// file (the range write).

#include "range_operation.h"

#include "fill.h"
#include "mark.h"
#include "range_run.h"

#include "editor_state.h"
#include "key_input.h"
#include "reply_rules.h"
#include "text_screen.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// One row of the table that read_operation_reply searches: the typed word leads to the operation
// and to the name used in questions and refusals.
struct OperationName {
    const char* word; // as typed, in either case
    ByteOp op;
    const char* name; // as the question names it
};

// The words are distinct and compared whole, so their order does not matter. They are kept in
// lower case because the refusals quote them as examples of what to type.
const OperationName operation_names[] = {
    {"xor", ByteOp::xor_list, "Xor"},     {"and", ByteOp::and_list, "And"},
    {"or", ByteOp::or_list, "Or"},        {"add", ByteOp::add_list, "Add"},
    {"sub", ByteOp::sub_list, "Sub"},     {"not", ByteOp::not_bits, "Not"},
    {"neg", ByteOp::negate, "Neg"},       {"shl", ByteOp::shift_left, "Shl"},
    {"shr", ByteOp::shift_right, "Shr"},  {"rol", ByteOp::rotate_left, "Rol"},
    {"ror", ByteOp::rotate_right, "Ror"}, {"swap16", ByteOp::swap16, "Swap16"},
    {"swap32", ByteOp::swap32, "Swap32"}, {"swap64", ByteOp::swap64, "Swap64"},
};

// A refusal on row 22; the words typed, at its end, shortened when they would not fit.
OperationReply refusal_of(const std::string& why) {
    // Zeroed, so accepted stays false and the caller shows the refusal instead of running the
    // operation.
    OperationReply r{};
    r.refusal = fit_to_width(why, screen_cols - 1);
    return r;
}

} // namespace

// Splits the line into word, operand and remainder, finds the word in the table, then checks the
// operand by the kind of operation: a byte list, a bit count or nothing. The range length is
// checked last, so a mistake in the words is told before one in the marked range. Each failure
// returns at once through refusal_of.
OperationReply read_operation_reply(const std::string& line, uint64_t range_len) {
    char word[128], operand[128];
    std::string after_word, after_operand;
    split_first_word(line, word, sizeof word, &after_word);
    split_first_word(after_word, operand, sizeof operand, &after_operand);
    const OperationName* found = nullptr;
    for (const OperationName& n : operation_names)
        if (strcasecmp(n.word, word) == 0) found = &n;
    if (found == nullptr) return refusal_of(std::string("Not an operation: ") + word);
    OperationReply r{};
    r.name = found->name;
    r.operation.op = found->op;
    // The table's spelling, not the user's: "XOR" without a list is answered with the example "xor
    // 5A".
    const std::string w = found->word;
    if (takes_list(found->op)) {
        if (operand[0] == 0)
            return refusal_of(std::string(found->name) + " needs a list of hex bytes: " + w +
                              " 5A or " + w + " DE,AD,BE,EF");
        // Words after the list do not refuse the reply, as they do for the other operations; they
        // go into the notice.
        r.operation.list_len = parse_byte_list(operand, r.operation.list, sizeof r.operation.list);
        r.notice = fill_list_notice(operand, after_operand.c_str());
    } else if (takes_bits(found->op)) {
        if (operand[0] == 0)
            return refusal_of(std::string(found->name) + " needs a bit count from 1 to 7: " + w +
                              " 3");
        // Exactly one digit is taken, so "03" and "10" are refused as well as "0" and "8". That
        // also makes the digit subtraction below enough to get the count.
        if (strlen(operand) != 1 || operand[0] < '1' || operand[0] > '7')
            return refusal_of(std::string("The bit count is 1 to 7, not ") + operand);
        if (!after_operand.empty())
            return refusal_of("Nothing goes after " + w + " " + operand + ": " + after_operand);
        r.operation.bits = static_cast<unsigned>(operand[0] - '0');
    } else if (!after_word.empty()) {
        return refusal_of("Nothing goes after " + w + ": " + after_word);
    }
    // The range must divide into whole groups: with a group of 4, a range of 6 bytes leaves 2 over
    // and is refused.
    size_t group = operation_group(found->op);
    if (range_len % group != 0) {
        char text[96];
        snprintf(text, sizeof text,
                 "%s needs a length that is a multiple of %zu: %llXh Bytes marked", found->name,
                 group, static_cast<unsigned long long>(range_len));
        return refusal_of(text);
    }
    r.accepted = true;
    return r;
}

// The words that follow the range in the question: " by 3" for a bit count, " with DE,AD" for a
// list, nothing for the rest. Only a list is shortened to width.
std::string operation_detail(const ByteOperation& o, size_t width) {
    char text[8];
    if (takes_bits(o.op)) {
        snprintf(text, sizeof text, " by %u", o.bits);
        return text;
    }
    if (!takes_list(o.op)) return "";
    std::string detail = " with ";
    for (size_t i = 0; i < o.list_len; ++i) {
        snprintf(text, sizeof text, "%s%02X", i == 0 ? "" : ",", o.list[i]);
        // While more bytes follow, 4 columns are held back for ",...", so the cut itself still
        // fits. For DE,AD,BE,EF in 15 columns, ",AD" fits (8 + 3 + 4 = 15) but ",BE" does not (11
        // + 3 + 4 = 18), which gives " with DE,AD,...". The first byte goes in unchecked.
        if (i > 0 && detail.size() + strlen(text) + (i + 1 < o.list_len ? 4 : 0) > width) {
            detail += ",...";
            break;
        }
        detail += text;
    }
    // Too little room for even the first byte and ",...": the list only said to be there,
    // so that the answers stay on the question's row.
    const std::string least = " with ...";
    // A single byte, as in " with 5A", is already shorter than the substitute and stays even when
    // it exceeds width.
    return detail.size() > width && detail.size() > least.size() ? least : detail;
}

// Gets the range, reads and checks the reply, fits the question to one row and hands the write
// over. Nothing is asked when no usable range is marked or the file is refused as read-only.
void range_operation_prompt() {
    RangeWrite w{};
    if (!range_for_command(&w.start, &w.len) || refused_read_only()) return;
    begin_prompt();
    con_puts("Operation: xor/and/or/add/sub LIST, not, neg, shl/shr/rol/ror N, swap16/32/64:\n");
    std::string line;
    if (input_cancelled() || !read_reply_line(&line)) return end_prompt();
    OperationReply reply = read_operation_reply(line, w.len);
    if (!reply.accepted) {
        end_prompt();
        return put_message(reply.refusal.c_str());
    }
    // w holds only a pointer to this copy, so it must live until ask_and_write_range returns.
    const ByteOperation operation = reply.operation;
    w.operation = &operation;
    // The question on one row: the offsets, the detail in what room is left, the answers.
    char words[160];
    range_words(reply.name, w.start, w.len, words, sizeof words);
    // Only measured here, to know what room the detail has; the ending with ", no Undo" takes 9
    // columns more.
    const size_t answers =
        strlen(can_keep_write(w.len) ? " (CR=Yes/ESC=No) ? " : ", no Undo (CR=Yes/ESC=No) ? ");
    size_t used = strlen(words) + answers;
    // When the words and answers already fill the row, the width is 0; the unsigned subtraction
    // would otherwise wrap to a huge width and cut nothing.
    std::string detail =
        operation_detail(operation, used < screen_cols - 1 ? screen_cols - 1 - used : 0);
    std::string done = std::string("Done: ") + reply.name;
    // The mark is dropped only when this returns true; otherwise the range stays marked for
    // another try.
    if (ask_and_write_range(w, write_operation, reply.name, "Changing...", done.c_str(),
                            reply.notice.c_str(), detail.c_str()))
        drop_mark();
}

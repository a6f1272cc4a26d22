/*
 * Walks the selected slots once with one reference: a key pointer, or for lines the file offset of
 * the field. A slot equal to the reference loses SELECTED; a different one becomes the reference,
 * so the first of a run of repeats survives. Finding fields and comparing lines share one stream,
 * so positions are saved and sought again.
 */
#include "select/duplicates.h"

#include <string.h>

#include "data/field_positioning.h"
#include "data/line_reading.h"
#include "select/ordering.h"

namespace kivo {

namespace {

constexpr int kPieceBytes = 128;

// Reads up to 128 bytes into piece (NUL-terminated), stopping after a CR
// (consumed, not stored) or at the end of the file; *ended tells which.
void read_piece(InStream& in, char* piece, bool* ended) {
  int len = 0;
  *ended = false;
  // A 128-byte line fills the piece before its CR is read: *ended stays false, and the next call
  // gives an empty piece with *ended true.
  while (len < kPieceBytes) {
    int b = in.get();
    if (b == kEof || b == '\r') {
      *ended = true;
      break;
    }
    piece[len++] = static_cast<char>(b);
  }
  piece[len] = '\0';
}

void dedupe_by_key(RecordTable& table, int n, bool numeric) {
  const char* reference = nullptr;
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    if (reference != nullptr && compare_keys(slot.key, reference, numeric) == 0) {
      slot.flags &= ~SELECTED;
    } else {
      reference = slot.key;
    }
  }
}

// Moves to the start of the addressed field of the record at `offset`.
// Returns false when the record lacks the addressed line or field.
bool position_address(InStream& in, const RecordSyntax& syntax, const Address& address,
                      int64_t offset) {
  if (address.address_line < 1) return false;
  in.seek(offset);
  int64_t after_mark = offset;
  if (classify_line(in, syntax.record_mark, &after_mark) != LineKind::Record) return false;
  // Lines are counted from just after the record mark, wherever classification left the stream.
  in.seek(after_mark);
  return position_line(in, syntax.record_mark, address.address_line) &&
         position_field(in, syntax.separator, address.address_field);
}

void dedupe_by_line(const Options& options, InStream& in, RecordTable& table, int n) {
  bool have_reference = false;
  int64_t reference = 0;
  for (int i = 0; i < n; ++i) {
    RecordSlot& slot = table.slot(i);
    if (!(slot.flags & SELECTED)) continue;
    if (!position_address(in, options.syntax, options.address, slot.offset)) {
      slot.flags &= ~SELECTED;
      // The reference stays, so the next record is still compared with the last one kept.
      continue;
    }
    int64_t field = in.tell();
    if (have_reference && lines_equal(in, reference, field)) {
      slot.flags &= ~SELECTED;
    } else {
      reference = field;
      have_reference = true;
    }
  }
}

}  // namespace

void dedupe_records(const Options& options, InStream& in, RecordTable& table, int n) {
  if (options.has(DEDUPE_BY_LINE)) {
    dedupe_by_line(options, in, table, n);
  } else {
    dedupe_by_key(table, n, options.has(KEY_NUMERIC));
  }
}

bool lines_equal(InStream& in, int64_t a, int64_t b) {
  if (a == b) return true;
  char piece_a[kPieceBytes + 1];
  char piece_b[kPieceBytes + 1];
  for (;;) {
    bool ended_a = false;
    bool ended_b = false;
    in.seek(a);
    read_piece(in, piece_a, &ended_a);
    // Saved before the seek to the other line, so the next round resumes here.
    a = in.tell();
    in.seek(b);
    read_piece(in, piece_b, &ended_b);
    b = in.tell();
    if (strcmp(piece_a, piece_b) != 0) return false;
    // Equal pieces that have not ended need another round: two equal 300-byte lines take 128, 128
    // and 44 bytes.
    if (ended_a && ended_b) return true;
  }
}

}  // namespace kivo

/*
 * Parses a layout text into a flat list of descriptors and folds positioning edits into net column
 * moves. Parsing is a single recursive pass: Scanner delivers characters, Compiler appends
 * descriptors, and a group becomes an open and a close entry joined by index. Layout::compile
 * derives the reversion point and the group flags only after that pass, because they need the
 * finished list with its close indexes. FormatControl then walks the list, and can take a group of
 * pure positioning edits in one step through groupMove.
 */
#include "frame/layout.h"

#include <algorithm>
#include <cctype>

namespace frame {

bool isPositionOrMode(EditKind kind) {
  switch (kind) {
    case EditKind::X:
    case EditKind::T:
    case EditKind::TL:
    case EditKind::TR:
    case EditKind::BN:
    case EditKind::BZ:
    case EditKind::P:
    case EditKind::S:
      return true;
    default:
      return false;
  }
}

namespace {

// Two clamped values sum to at most 2^62 in magnitude, so apply, then and repeated can add first
// and clamp afterwards without overflow.
std::int64_t clampFar(std::int64_t v) {
  return std::max(-PositionMove::kFar, std::min(PositionMove::kFar, v));
}

// a * b held within kFar; |a| <= kFar and 0 <= b.
std::int64_t timesFar(std::int64_t a, std::int64_t b) {
  // Besides being the answer, the early return for b == 0 keeps the division below from dividing
  // by zero.
  if (a == 0 || b == 0) return 0;
  std::int64_t magnitude = a < 0 ? -a : a;
  // Comparing with the quotient detects a product beyond kFar before it is formed; multiplying
  // first could overflow.
  if (magnitude > PositionMove::kFar / b) return a < 0 ? -PositionMove::kFar : PositionMove::kFar;
  return a * b;
}

}  // namespace

PositionMove PositionMove::of(const Descriptor& d) {
  PositionMove m;
  switch (d.kind) {
    case EditKind::X:
    case EditKind::TR:
      m.shift = d.repeat;
      break;
    case EditKind::TL:
      m.shift = -static_cast<std::int64_t>(d.repeat);
      break;
    case EditKind::T:
      m.absolute = true;
      // Layout columns count from 1 and stored ones from 0, so T5 gives 4; T0 is taken like T1.
      m.column = d.repeat > 0 ? d.repeat - 1 : 0;
      break;
    default:
      break;
  }
  return m;
}

// The position is capped before the signed cast, so a huge pos cannot turn negative. The floor
// keeps a left move inside the record: TL5 at column 3 gives max(0, -2) = 0.
std::size_t PositionMove::apply(std::size_t pos) const {
  if (absolute) return static_cast<std::size_t>(column);
  std::int64_t p = clampFar(static_cast<std::int64_t>(std::min<std::size_t>(pos, kFar)) + shift);
  return static_cast<std::size_t>(std::max(floor, p));
}

PositionMove PositionMove::then(const PositionMove& next) const {
  if (next.absolute) return next;
  PositionMove m;
  // From a known column the next move can be evaluated at once, so T5 followed by 2X becomes the
  // absolute column 6.
  if (absolute) {
    m.absolute = true;
    m.column = static_cast<std::int64_t>(next.apply(static_cast<std::size_t>(column)));
    return m;
  }
  // max(f2, max(f1, p + s1) + s2) = max(max(f2, f1 + s2), p + s1 + s2)
  m.shift = clampFar(shift + next.shift);
  // The floor remembers a stop at the first column in mid-run. TL5 then 3X gives shift -2 and
  // floor 3: from column 2 the result is max(3, 0) = 3, where the shift alone would give 0.
  m.floor = std::max(next.floor, clampFar(floor + next.shift));
  return m;
}

// An absolute move ends at the same column on every pass, so repeating it changes nothing.
// Otherwise the result is computed directly, at a cost that does not grow with k: shift 2 and
// floor 1 taken 3 times give shift 6 and floor 5.
PositionMove PositionMove::repeated(std::int64_t k) const {
  if (absolute || k <= 1) return *this;
  // k passes of max(f, p + s): max(f + (k - 1) s, p + k s) for s >= 0,
  // max(f, p + k s) for s < 0.
  PositionMove m;
  m.shift = timesFar(shift, k);
  m.floor = shift >= 0 ? clampFar(floor + timesFar(shift, k - 1)) : floor;
  return m;
}

// `open` must index a GroupOpen whose match is set. Inner groups are folded recursively and
// multiplied by their own count; the group's own count is left to the caller. Mode edits and
// colons contribute a move that changes no column.
PositionMove Layout::groupMove(std::size_t open) const {
  PositionMove move;
  auto close = static_cast<std::size_t>(items_[open].match);
  for (std::size_t i = open + 1; i < close; ++i) {
    const Descriptor& d = items_[i];
    if (d.kind == EditKind::GroupOpen) {
      move = move.then(groupMove(i).repeated(d.repeat));
      // Lands on the inner close, and the loop's increment then steps past it, so the inner edits
      // are not counted twice.
      i = static_cast<std::size_t>(d.match);
    } else {
      move = move.then(PositionMove::of(d));
    }
  }
  return move;
}

namespace {

// A cursor over the layout text; blanks outside literals are skipped.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Letters come back in upper case, so descriptors may be written in either case. The end of the
  // text reads as '\0', which take does not step over.
  char peek() {
    skipBlanks();
    return pos_ < text_.size() ? upper(text_[pos_]) : '\0';
  }
  char take() {
    char c = peek();
    if (c != '\0') ++pos_;
    return c;
  }
  // The raw next character, blanks included (inside literals).
  bool rawTake(char& c) {
    if (pos_ >= text_.size()) return false;
    c = text_[pos_++];
    return true;
  }
  bool rawPeek(char& c) const {
    if (pos_ >= text_.size()) return false;
    c = text_[pos_];
    return true;
  }
  bool atDigit() { return std::isdigit(static_cast<unsigned char>(peek())) != 0; }
  // An unsigned number; -1 when no digit stands here.
  std::int32_t number() {
    // Each digit test goes through peek, so blanks inside a number are skipped: "1 2X" reads as
    // 12X.
    if (!atDigit()) return -1;
    std::int64_t v = 0;
    while (atDigit()) {
      v = v * 10 + (take() - '0');
      // The cap keeps a long digit string from overflowing, while the remaining digits are still
      // consumed.
      if (v > 1000000) v = 1000000;
    }
    return static_cast<std::int32_t>(v);
  }

 private:
  static char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Recursive descent over the text: list and item call each other for nested groups. The first
// failure sets `why` and returns false through every level, leaving the descriptors appended so
// far in `out`.
struct Compiler {
  Scanner in;
  std::vector<Descriptor>& out;
  std::string why;

  bool fail(const char* reason) {
    why = reason;
    return false;
  }

  // The opening quote has already been taken. Raw reads preserve blanks and case, and the other
  // kind of quote is ordinary text.
  bool literal(char quote) {
    Descriptor d;
    d.kind = EditKind::Literal;
    char c;
    for (;;) {
      if (!in.rawTake(c)) return fail("unterminated literal");
      if (c == quote) {
        // A doubled quote stands for one quote character.
        char next;
        // The look ahead must be raw: 'IT''S' yields IT'S, but in 'A' 'B' the blank separates two
        // literals.
        if (in.rawPeek(next) && next == quote) {
          in.rawTake(next);
          d.text += quote;
          continue;
        }
        break;
      }
      d.text += c;
    }
    out.push_back(std::move(d));
    return true;
  }

  char peek() { return in.peek(); }
  char take() { return in.take(); }
  std::int32_t number() { return in.number(); }

  // The list up to the closing parenthesis of the current level.
  bool list(int depth) {
    // At most 30 groups can be open at once, which fits the 32 entries of FormatControl's stack;
    // that stack is not bounds checked, so raise both limits together.
    if (depth >= 31) return fail("groups nested too deeply");
    for (;;) {
      char c = peek();
      if (c == '\0') return fail("unbalanced parentheses");
      // Commas are skipped wherever an item may start, so they are optional between items.
      if (c == ',') {
        take();
        continue;
      }
      if (c == ')') {
        take();
        return true;
      }
      if (!item(depth)) return false;
    }
  }

  // The number is read before the letter that gives it meaning; -1 records that none was written,
  // which differs from an explicit 0.
  bool item(int depth) {
    std::int32_t count = -1;
    bool negative = false;
    if (peek() == '-' || peek() == '+') {
      negative = take() == '-';
      count = number();
      if (count < 0) return fail("sign without a number");
      if (peek() != 'P') return fail("signed number before a descriptor other than P");
    } else {
      count = number();
    }
    char c = take();
    Descriptor d;
    d.kind = EditKind::Literal;
    switch (c) {
      case '(': {
        // The group is kept by index, since appending its contents may reallocate `out` and
        // invalidate a reference.
        std::size_t open = out.size();
        Descriptor group;
        group.kind = EditKind::GroupOpen;
        out.push_back(group);
        out[open].repeat = count < 0 ? 1 : count;
        if (out[open].repeat == 0) return fail("a repeat count of 0");
        if (!list(depth + 1)) return false;
        std::size_t close = out.size();
        group.kind = EditKind::GroupClose;
        out.push_back(group);
        out[open].match = static_cast<std::int32_t>(close);
        return true;
      }
      case '\'':
      case '"':
        if (count >= 0) return fail("a repeat count before a literal");
        return literal(c);
      case 'H': {
        // Exactly `count` raw characters follow, quotes and blanks included: 3HA'B gives A'B.
        if (count <= 0) return fail("H without a count");
        Descriptor h;
        h.kind = EditKind::Literal;
        char ch;
        while (static_cast<std::int32_t>(h.text.size()) < count) {
          if (!in.rawTake(ch)) return fail("H text runs past the layout");
          h.text += ch;
        }
        out.push_back(std::move(h));
        return true;
      }
      case '/':
        d.kind = EditKind::Slash;
        d.repeat = count < 0 ? 1 : count;
        out.push_back(d);
        return true;
      case ':':
        d.kind = EditKind::Colon;
        out.push_back(d);
        return true;
      case 'X':
        d.kind = EditKind::X;
        d.repeat = count < 0 ? 1 : count;
        out.push_back(d);
        return true;
      case 'P':
        if (count < 0) return fail("P without a scale factor");
        d.kind = EditKind::P;
        d.repeat = negative ? -count : count;
        out.push_back(d);
        return true;
      case 'T': {
        if (count >= 0) return fail("a repeat count before T");
        d.kind = EditKind::T;
        if (peek() == 'L') {
          take();
          d.kind = EditKind::TL;
        } else if (peek() == 'R') {
          take();
          d.kind = EditKind::TR;
        }
        d.repeat = number();
        if (d.repeat < 0) return fail("T without a column");
        out.push_back(d);
        return true;
      }
      case 'B':
        if (count >= 0) return fail("a repeat count before B");
        c = take();
        if (c == 'N')
          d.kind = EditKind::BN;
        else if (c == 'Z')
          d.kind = EditKind::BZ;
        else
          return fail("B must be BN or BZ");
        out.push_back(d);
        return true;
      case 'S':
        if (count >= 0) return fail("a repeat count before S");
        // S, SP and SS all compile to the same descriptor.
        if (peek() == 'P' || peek() == 'S') take();
        d.kind = EditKind::S;
        out.push_back(d);
        return true;
      case 'I':
      case 'F':
      case 'E':
      case 'D':
      case 'G':
      case 'A':
      case 'L':
      case 'Z':
        return dataEdit(c, count);
      default:
        return fail("a character that is no descriptor");
    }
  }

  bool dataEdit(char c, std::int32_t count) {
    Descriptor d;
    d.repeat = count < 0 ? 1 : count;
    if (d.repeat == 0) return fail("a repeat count of 0");
    switch (c) {
      case 'I':
        d.kind = EditKind::I;
        break;
      case 'F':
        d.kind = EditKind::F;
        break;
      case 'E':
        d.kind = EditKind::E;
        break;
      case 'D':
        d.kind = EditKind::D;
        break;
      case 'G':
        d.kind = EditKind::G;
        break;
      case 'A':
        d.kind = EditKind::A;
        break;
      case 'L':
        d.kind = EditKind::L;
        break;
      default:
        d.kind = EditKind::Z;
        break;
    }
    d.w = number();
    if (d.w < 0) {
      if (d.kind != EditKind::A) return fail("a missing width");
      // Width 0 marks an A without a width, which is why a written 0 is rejected above.
      d.w = 0;
    } else if (d.w == 0) {
      return fail("a width of 0");
    }
    if (peek() == '.') {
      take();
      d.d = number();
      if (d.d < 0) return fail("a missing number after the point");
      // Separates I5.0 from I5, as d is 0 in both.
      d.hasM = d.kind == EditKind::I;
    }
    // The exponent width is checked but not stored. An E directly after E or G is taken as this
    // suffix, so E12.4E10.3 fails at the second point and needs a comma.
    if ((d.kind == EditKind::E || d.kind == EditKind::G) && peek() == 'E') {
      take();
      if (number() < 0) return fail("a missing exponent width");
    }
    out.push_back(d);
    return true;
  }
};

}  // namespace

bool Layout::compile(std::string_view text, Layout& layout, std::string& why) {
  Compiler compiler{Scanner(text), layout.items_, {}};
  // The outermost parentheses get no entries in the list, so depth 0 below means the outermost
  // level inside them.
  if (compiler.take() != '(') {
    why = "no opening parenthesis";
    return false;
  }
  if (!compiler.list(0)) {
    why = compiler.why;
    return false;
  }
  int depth = 0;
  for (std::size_t i = 0; i < layout.items_.size(); ++i) {
    const Descriptor& d = layout.items_[i];
    if (d.kind == EditKind::GroupOpen) {
      // Each outermost group overwrites the last, so the final one stays: (I5,2(F8.2),(A4)) gives
      // index 4.
      if (depth == 0) layout.reversion_ = i;
      ++depth;
    } else if (d.kind == EditKind::GroupClose) {
      --depth;
    }
  }
  for (std::size_t i = layout.reversion_; i < layout.items_.size(); ++i) {
    if (isDataEdit(layout.items_[i].kind)) layout.reversionHasData_ = true;
  }
  // Nested contents count for the enclosing groups too: one literal, slash or data edit inside
  // clears positionsOnly on all of them.
  for (std::size_t i = 0; i < layout.items_.size(); ++i) {
    Descriptor& d = layout.items_[i];
    if (d.kind != EditKind::GroupOpen) continue;
    d.positionsOnly = true;
    for (auto k = i + 1; k < static_cast<std::size_t>(d.match); ++k) {
      EditKind kind = layout.items_[k].kind;
      if (kind == EditKind::Colon) {
        d.holdsColon = true;
      } else if (!isPositionOrMode(kind) && kind != EditKind::GroupOpen &&
                 kind != EditKind::GroupClose) {
        d.positionsOnly = false;
      }
    }
  }
  return true;
}

Layout::Layout(std::string_view text) {
  std::string why;
  if (!compile(text, *this, why)) {
    throw LayoutError("layout " + std::string(text) + ": " + why);
  }
}

std::optional<Layout> Layout::tryCompile(std::string_view text) {
  Layout layout;
  std::string why;
  if (!compile(text, layout, why)) return std::nullopt;
  return layout;
}

bool FormatControl::dataEditAhead() const {
  std::size_t from = pc_;
  for (std::size_t k = 0; k < depth_; ++k) {
    // stack_[0] is the outermost group, and inner groups open later, so the first one with a pass
    // left gives the earliest restart. In (2(I5,1X),1X), standing at the inner 1X, the first pass
    // finds I5 again and the second finds nothing.
    if (stack_[k].remaining > 1) {  // the outermost group to repeat walks its body again
      from = std::min(from, stack_[k].open);
      break;
    }
  }
  for (std::size_t i = from; i < items_.size(); ++i) {
    if (isDataEdit(items_[i].kind)) return true;
  }
  return false;
}

}  // namespace frame

#include "frame/writer.h"

#include "frame/editing.h"

namespace frame {
namespace {

// The values of one write, taken one at a time across items and array runs.
// Each item is looked at once, when the cursor comes to it: its values are a
// run of one type, a scalar a run of one.
class ValueCursor {
 public:
  enum class Type : std::uint8_t { Integer, Float, Double, Text };

  explicit ValueCursor(std::span<const Item> items) : items_(items) { enterItem(); }

  bool remains() const { return item_ < items_.size(); }
  // The type of the next value (while one remains).
  Type type() const { return type_; }
  // The next value, of the type type() names.
  template <class T>
  T take() {
    const T value = run<T>()[element_];
    if (++element_ == runLength_) {
      element_ = 0;
      ++item_;
      enterItem();
    }
    return value;
  }

 private:
  template <class T>
  std::span<const T>& run() {
    if constexpr (std::is_same_v<T, std::int32_t>) return integers_;
    if constexpr (std::is_same_v<T, float>) return floats_;
    if constexpr (std::is_same_v<T, double>) return doubles_;
    if constexpr (std::is_same_v<T, std::string_view>) return texts_;
  }
  template <class T>
  void setRun(Type type, std::span<const T> values) {
    type_ = type;
    run<T>() = values;
    runLength_ = values.size();
  }
  // Takes up the item at item_, or the first after it that holds a value.
  void enterItem() {
    for (; item_ < items_.size(); ++item_) {
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::int32_t>)
              setRun(Type::Integer, std::span<const T>(&x, 1));
            else if constexpr (std::is_same_v<T, float>)
              setRun(Type::Float, std::span<const T>(&x, 1));
            else if constexpr (std::is_same_v<T, double>)
              setRun(Type::Double, std::span<const T>(&x, 1));
            else if constexpr (std::is_same_v<T, std::string_view>)
              setRun(Type::Text, std::span<const T>(&x, 1));
            else if constexpr (std::is_same_v<T, std::span<const std::int32_t>>)
              setRun(Type::Integer, x);
            else if constexpr (std::is_same_v<T, std::span<const float>>)
              setRun(Type::Float, x);
            else if constexpr (std::is_same_v<T, std::span<const double>>)
              setRun(Type::Double, x);
            else
              setRun(Type::Text, x);
          },
          items_[item_].value());
      if (runLength_ > 0) return;
    }
  }
  std::span<const Item> items_;
  std::size_t item_ = 0;
  std::size_t element_ = 0;
  std::size_t runLength_ = 0;
  Type type_ = Type::Integer;
  std::span<const std::int32_t> integers_;
  std::span<const float> floats_;
  std::span<const double> doubles_;
  std::span<const std::string_view> texts_;
};

// The record being built: characters go in at the current position; blanks
// skipped over by X and T are written only when something follows them.
class OutputRecord {
 public:
  // The buffers are kept from write to write, so that a write allocates
  // nothing once they have grown.
  explicit OutputRecord(RecordSink& sink)
      : sink_(sink), record_(recordBuffer()), scratch_(scratchBuffer()) {
    record_.clear();
  }

  void put(std::string_view text) {
    if (pos_ >= record_.size()) {  // the common case: at the end of the record
      padToPosition();
      record_.append(text);
    } else {
      record_.replace(pos_, std::min(text.size(), record_.size() - pos_), text);
    }
    pos_ += text.size();
  }
  // The string the field of the next value is appended to: the record
  // itself when the field goes at its end, else a scratch string that
  // endField() puts over the record.
  std::string& beginField() {
    inPlace_ = pos_ >= record_.size();
    if (inPlace_) {
      padToPosition();
      return record_;
    }
    scratch_.clear();
    return scratch_;
  }
  void endField() {
    if (inPlace_) {
      pos_ = record_.size();
    } else {
      put(scratch_);
    }
  }
  void emit() {
    sink_.putRecord(record_);
    record_.clear();
    pos_ = 0;
  }

  // Handler interface of FormatControl.
  void control(const Descriptor& d) {
    switch (d.kind) {
      case EditKind::Literal:
        put(d.text);
        break;
      case EditKind::X:
      case EditKind::TR:
      case EditKind::TL:
      case EditKind::T:
        pos_ = positionAfter(d, pos_);
        break;
      default:
        break;  // BN, BZ, P, S have no effect on these writes
    }
  }
  void slash() { emit(); }
  void nextRecord() { emit(); }

 private:
  // Blanks up to the position, when it lies past the end of the record.
  void padToPosition() {
    if (pos_ > record_.size()) record_.append(pos_ - record_.size(), ' ');
  }
  static std::string& recordBuffer() {
    thread_local std::string buffer;
    return buffer;
  }
  static std::string& scratchBuffer() {
    thread_local std::string buffer;
    return buffer;
  }
  RecordSink& sink_;
  std::string& record_;
  std::string& scratch_;
  std::size_t pos_ = 0;
  bool inPlace_ = false;
};

[[noreturn]] void mismatch(const Descriptor&) {
  throw LayoutError("a value does not match its edit descriptor");
}

// Edits the next value by the data edit descriptor d.
void editValue(OutputRecord& record, const Descriptor& d, ValueCursor& values) {
  using Type = ValueCursor::Type;
  std::string& field = record.beginField();
  switch (d.kind) {
    case EditKind::I:
      if (values.type() != Type::Integer) mismatch(d);
      editInteger(field, values.take<std::int32_t>(), d.w, d.hasM ? d.d : 1);
      break;
    case EditKind::F:
      if (values.type() == Type::Float) {
        editFixed(field, values.take<float>(), kFloatDigits, d.w, d.d);
      } else if (values.type() == Type::Double) {
        editFixed(field, values.take<double>(), kDoubleDigits, d.w, d.d);
      } else {
        mismatch(d);
      }
      break;
    case EditKind::A: {
      if (values.type() != Type::Text) mismatch(d);
      std::string_view text = values.take<std::string_view>();
      if (d.w == 0) {
        field.append(text);
      } else if (text.size() >= static_cast<std::size_t>(d.w)) {
        field.append(text.substr(0, d.w));
      } else {
        field.append(d.w - text.size(), ' ');
        field.append(text);
      }
      break;
    }
    default:
      mismatch(d);
  }
  record.endField();
}

}  // namespace

void writeRecords(RecordSink& sink, const Layout& layout, std::span<const Item> items) {
  ValueCursor values(items);
  OutputRecord record(sink);
  FormatControl control(layout);
  while (const Descriptor* d = control.next(record, values.remains())) {
    do {
      editValue(record, *d, values);
    } while (values.remains() && control.repeatLast());
  }
  record.emit();
}

}  // namespace frame

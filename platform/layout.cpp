/*
 * Turns layout text into a tree of LayoutObject and back. Parser reads in one pass by recursive
 * descent: Document calls Object, which reads a header, then properties through Value and nested
 * objects through itself, up to the matching end; its methods share pos_ and line_. On the way
 * out, WriteObject walks the tree, and CheckObject refuses names the parser could not read before
 * that object's text is added. Both directions rely on the same depth limit and the same spelling
 * of names, so a change to the grammar on one side needs its match on the other.
 */
#include "platform/layout.h"

#include <cctype>

#include "platform/sysutils.h"

namespace {

constexpr int kMaxDepth = 32;  // deeper nesting is no layout of ours; it guards the stack

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  LayoutObject Document() {
    LayoutObject root = Object(0);
    SkipSpace();
    if (pos_ != text_.size()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(const AnsiString& what) const {
    throw EReadError("Layout line " + std::to_string(line_) + ": " + what);
  }

  // Lines are counted here alone. That is enough because names and numbers stop at a newline and a
  // quoted string fails on one.
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  // Skips space but leaves c in place, so after a true result a plain ++pos_ consumes it.
  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  void Expect(char c) {
    if (!Peek(c)) Fail(AnsiString("'") + c + "' expected");
    ++pos_;
  }

  // The cast keeps bytes above 127 from reaching isalpha as negative numbers, for which its
  // behaviour is undefined.
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  // A dot counts inside a name but not at its start, so Font.Name is read as one name.
  static bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  }

  AnsiString Ident() {
    SkipSpace();
    if (pos_ >= text_.size() || !IdentStart(text_[pos_])) Fail("name expected");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IdentChar(text_[pos_])) ++pos_;
    return AnsiString(text_.substr(start, pos_ - start));
  }

  // Tests for a whole word without consuming it; the caller takes it with Ident().
  bool AtWord(std::string_view word) {
    SkipSpace();
    if (text_.substr(pos_, word.size()).size() != word.size() ||
        !SameText(text_.substr(pos_, word.size()), word))
      return false;
    // The word must also stop here, so properties named endColor or end.x are not taken for the
    // end of a block.
    const std::size_t end = pos_ + word.size();
    return end == text_.size() || !IdentChar(text_[end]);
  }

  LayoutObject Object(int depth) {
    // The root is at depth 0, so depths 0 to 32 pass, which makes 33 levels.
    if (depth > kMaxDepth) Fail("objects nested too deeply");
    LayoutObject object;
    object.Line = line_;
    if (!AtWord("object")) Fail("'object' expected");
    // AtWord only looked, so this takes the keyword itself; the next call reads the name.
    Ident();
    object.Name = Ident();
    Expect(':');
    object.ClassName = Ident();
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size()) Fail("'end' expected");
      if (AtWord("end")) {
        Ident();
        return object;
      }
      if (AtWord("object")) {
        object.Children.push_back(Object(depth + 1));
        continue;
      }
      LayoutProperty property;
      // Space is already skipped, so this is the line the property's name stands on.
      property.Line = line_;
      property.Name = Ident();
      Expect('=');
      property.Value = Value();
      object.Properties.push_back(std::move(property));
    }
  }

  LayoutValue Value() {
    SkipSpace();
    if (pos_ >= text_.size()) Fail("value expected");
    const char c = text_[pos_];
    LayoutValue v;
    if (c == '\'' || c == '#') {
      v.kind = LayoutValue::Kind::String;
      v.Text = String();
    } else if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      v.kind = LayoutValue::Kind::Integer;
      v.Int = Integer();
    } else if (c == '[') {
      v.kind = LayoutValue::Kind::Set;
      ++pos_;
      // An empty set is just []. After a comma another name must follow, so [a, ] fails in Ident.
      if (!Peek(']')) {
        v.Items.push_back(Ident());
        while (Peek(',')) {
          ++pos_;
          v.Items.push_back(Ident());
        }
      }
      Expect(']');
    } else if (c == '(') {
      v.kind = LayoutValue::Kind::Strings;
      ++pos_;
      // Items are separated by space alone. Peek is false at the end of the text too, hence the
      // check inside the loop.
      while (!Peek(')')) {
        if (pos_ >= text_.size()) Fail("')' expected");
        v.Items.push_back(String());
      }
      ++pos_;
    } else {
      v.kind = LayoutValue::Kind::Ident;
      v.Text = Ident();
    }
    return v;
  }

  // Value has already seen '-', '$' or a digit at pos_, so the first read needs no bounds check.
  // The sign comes before the '$': -$10 is -16.
  std::int64_t Integer() {
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    const bool hex = pos_ < text_.size() && text_[pos_] == '$';
    if (hex) ++pos_;
    const int base = hex ? 16 : 10;
    // The most negative number has no positive twin, so it gets one more.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (pos_ < text_.size()) {
      const char d = text_[pos_];
      int digit;
      if (std::isdigit(static_cast<unsigned char>(d)))
        digit = d - '0';
      else if (hex && std::isxdigit(static_cast<unsigned char>(d)))
        digit = std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
      else
        break;
      // Tested before multiplying, so value cannot wrap. With the limit 9223372036854775807 and
      // value 922337203685477580, a next digit 7 gives the bound 922337203685477580 and passes; 8
      // gives 922337203685477579 and fails.
      if (value > (limit - static_cast<std::uint64_t>(digit)) / base) Fail("number too large");
      value = value * base + digit;
      ++digits;
      ++pos_;
    }
    if (digits == 0) Fail("digits expected");
    // The dot is a name character, so 1.5 is refused like 12ab instead of being split after the
    // first digits.
    if (pos_ < text_.size() && IdentChar(text_[pos_])) Fail("bad number");
    return static_cast<std::int64_t>(negative ? 0 - value : value);  // modulo 2^64
  }

  // 'quoted' parts ('' is a quote) and #code parts, written next to each other.
  AnsiString String() {
    SkipSpace();
    AnsiString result;
    bool any = false;
    // No space is skipped between parts: 'a'#9'b' is one string of three characters, while 'a' 'b'
    // in a list are two items.
    while (pos_ < text_.size()) {
      if (text_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
          if (text_[pos_] == '\'') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
              result += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          result += text_[pos_++];
        }
      } else if (text_[pos_] == '#') {
        ++pos_;
        int code = 0;
        std::size_t digits = 0;
        // The cap of four digits keeps code from overflowing; the test after the loop then holds
        // it to one byte.
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) &&
               digits < 4) {
          code = code * 10 + (text_[pos_++] - '0');
          ++digits;
        }
        if (digits == 0 || code > 255) Fail("bad character code");
        result += static_cast<char>(code);
      } else {
        break;
      }
      any = true;
    }
    if (!any) Fail("string expected");
    return result;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Has to agree with Parser::Ident: a name accepted here but not read whole there would break the
// round trip.
bool IsName(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (const char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  return true;
}

// The writer only writes what the reader reads back the same; anything else is refused.
void CheckName(const LayoutObject& o, const LayoutProperty& p, std::string_view name) {
  if (IsName(name)) return;
  throw EWriteError("Cannot write " + o.Name + "." + p.Name + ": " +
                    (name.empty() ? AnsiString("it names nothing (a component or handler "
                                               "without a name)")
                                  : "'" + AnsiString(name) + "' is not a name"));
}

// Looks at this object only; WriteObject calls it again for each child.
void CheckObject(const LayoutObject& o) {
  if (o.Name.empty())
    throw EWriteError("Cannot write a component of class " + o.ClassName + " without a name");
  if (!IsName(o.Name)) throw EWriteError("Cannot write component '" + o.Name + "': not a name");
  if (!IsName(o.ClassName))
    throw EWriteError("Cannot write " + o.Name + ": '" + o.ClassName + "' is not a class name");
  for (const LayoutProperty& p : o.Properties) {
    // At the start of a line these two words would be read as the block's end or a nested object.
    // After '=' the parser takes any name, so values are not held to this.
    if (!IsName(p.Name) || SameText(p.Name, "end") || SameText(p.Name, "object"))
      throw EWriteError("Cannot write " + o.Name + ": '" + p.Name + "' is not a property name");
    if (p.Value.kind == LayoutValue::Kind::Ident) CheckName(o, p, p.Value.Text);
    if (p.Value.kind == LayoutValue::Kind::Set)
      for (const AnsiString& item : p.Value.Items) CheckName(o, p, item);
  }
}

// Control characters become #codes outside the quotes. The text a, tab, 5 is written 'a'#9'5'; the
// reopened quote keeps the 5 from being read as part of the code.
void WriteString(AnsiString& out, const AnsiString& s) {
  bool quoted = false;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) {
      if (quoted) out += '\'';
      quoted = false;
      out += '#' + std::to_string(c);
      continue;
    }
    if (!quoted) out += '\'';
    quoted = true;
    out += ch;
    if (ch == '\'') out += '\'';
  }
  if (quoted) out += '\'';
  // Parser::String needs at least one part, so empty text must still leave a pair of quotes.
  if (s.empty()) out += "''";
}

void WriteValue(AnsiString& out, const LayoutValue& v) {
  switch (v.kind) {
    case LayoutValue::Kind::Integer:
      out += std::to_string(v.Int);
      break;
    case LayoutValue::Kind::Ident:
      out += v.Text;
      break;
    case LayoutValue::Kind::String:
      WriteString(out, v.Text);
      break;
    case LayoutValue::Kind::Set:
      out += '[';
      for (std::size_t i = 0; i < v.Items.size(); ++i) out += (i ? ", " : "") + v.Items[i];
      out += ']';
      break;
    case LayoutValue::Kind::Strings:
      out += '(';
      for (const AnsiString& item : v.Items) {
        // Without this space the items 'a' and 'b' would join as 'a''b' and be read back as one
        // string holding a quote.
        out += ' ';
        WriteString(out, item);
      }
      out += " )";
      break;
  }
}

void WriteObject(AnsiString& out, const LayoutObject& o, int depth) {
  // The same limit as in Parser::Object, so nesting that is written can also be read.
  if (depth > kMaxDepth) throw EWriteError("Cannot write " + o.Name + ": nested too deeply");
  CheckObject(o);
  const AnsiString indent(static_cast<std::size_t>(depth) * 2, ' ');
  out += indent + "object " + o.Name + ": " + o.ClassName + "\n";
  for (const LayoutProperty& p : o.Properties) {
    out += indent + "  " + p.Name + " = ";
    WriteValue(out, p.Value);
    out += '\n';
  }
  // Children follow the properties even if the source text mixed them. The tree still compares
  // equal, since the two are kept in separate vectors.
  for (const LayoutObject& child : o.Children) WriteObject(out, child, depth + 1);
  out += indent + "end\n";
}

}  // namespace

LayoutObject ParseLayout(std::string_view text) { return Parser(text).Document(); }

AnsiString WriteLayout(const LayoutObject& object) {
  AnsiString out;
  WriteObject(out, object, 0);
  return out;
}

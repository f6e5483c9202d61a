// lexer.cpp -- turns source text into tokens with line and column
#include "lexer.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace hlsl {

namespace {

// A cursor over the bytes from p up to end, with line and col, both counted from 1, for the byte
// at p. Each method calls splice first, so callers see joined lines while line still counts the
// physical ones.
struct Reader {
    const char* p;
    const char* end;
    int line = 1;
    int col = 1;

    // Skips backslash-newline pairs so that they join lines.
    void splice()
    {
        // Loops because one joined line may be followed at once by another. A backslash with no
        // line end after it stays in the text for tokenize to handle.
        while (p < end && *p == '\\') {
            const char* q = p + 1;
            if (q < end && *q == '\r')
                q++;
            if (q < end && *q == '\n') {
                p = q + 1;
                line++;
                col = 1;
            } else {
                break;
            }
        }
    }
    // Looks ahead without moving past p. It returns '\0' at the end, but a zero byte in the text
    // gives the same, so loops ask at_end as well.
    char peek(int ahead = 0)
    {
        splice();
        const char* q = p;
        for (int i = 0; i < ahead && q < end; i++) {
            q++;
            // Skips pairs lying between the characters looked at, 2 bytes with "\n" and 3 with
            // "\r\n". With a '<', a joined line and then '=', peek(1) gives '='.
            while (q < end && *q == '\\' && q + 1 < end && (q[1] == '\n' || (q[1] == '\r' && q + 2 < end && q[2] == '\n')))
                q += q[1] == '\n' ? 2 : 3;
        }
        return q < end ? *q : '\0';
    }
    bool at_end()
    {
        splice();
        return p >= end;
    }
    char get()
    {
        splice();
        // There is no end check here, so call get only after at_end or peek has shown that a
        // character is left.
        char c = *p++;
        if (c == '\n') {
            line++;
            col = 1;
        } else {
            col++;
        }
        return c;
    }
};

// Both lists end in nullptr, which stops the loops in tokenize. The longer list is tried first,
// otherwise "<<=" would split into "<<" and "=".
const char* const puncts3[] = {"<<=", ">>=", nullptr};
const char* const puncts2[] = {"++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=", "<=",
                               ">=", "&&", "||", "<<", ">>", "::", "##", nullptr};

}  // namespace

// Each turn of the loop drops a blank or comment, or reads one token chosen by its first
// character. Errors go to diag and scanning goes on, so the caller must look there for failure;
// the tokens come back either way.
std::vector<Token> tokenize(const char* text, size_t len, int file, Diag& diag)
{
    std::vector<Token> out;
    // Editors may start a file with the UTF-8 byte order mark.
    if (len >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB && (unsigned char)text[2] == 0xBF) {
        text += 3;
        len -= 3;
    }
    Reader r{text, text + len};
    // Set by blanks and comments, copied into the next token's space_before, and cleared by a
    // newline.
    bool space = false;
    while (!r.at_end()) {
        char c = r.peek();
        if (c == '\n') {
            Token t;
            t.kind = Tok::Newline;
            // Taken before get, which already moves the position to the next line.
            t.pos = {file, r.line, r.col};
            r.get();
            out.push_back(t);
            space = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
            r.get();
            space = true;
            continue;
        }
        // Stops in front of the newline so that its token is still made. A comment line ending in
        // a backslash runs on into the next line.
        if (c == '/' && r.peek(1) == '/') {
            while (!r.at_end() && r.peek() != '\n')
                r.get();
            space = true;
            continue;
        }
        if (c == '/' && r.peek(1) == '*') {
            SrcPos start{file, r.line, r.col};
            r.get();
            r.get();
            bool closed = false;
            while (!r.at_end()) {
                if (r.peek() == '*' && r.peek(1) == '/') {
                    r.get();
                    r.get();
                    closed = true;
                    break;
                }
                r.get();
            }
            if (!closed)
                diag.error(start, 1004, "unexpected end of file in comment");
            space = true;
            continue;
        }
        Token t;
        t.pos = {file, r.line, r.col};
        t.space_before = space;
        space = false;
        if (isalpha((unsigned char)c) || c == '_') {
            t.kind = Tok::Ident;
            while (!r.at_end() && (isalnum((unsigned char)r.peek()) || r.peek() == '_'))
                t.text += r.get();
        } else if (isdigit((unsigned char)c) || (c == '.' && isdigit((unsigned char)r.peek(1)))) {
            bool is_float = false;
            if (c == '0' && (r.peek(1) == 'x' || r.peek(1) == 'X')) {
                t.text += r.get();
                t.text += r.get();
                while (!r.at_end() && isxdigit((unsigned char)r.peek()))
                    t.text += r.get();
                // The +2 steps over "0x", so "0x1F" gives 31. A double holds whole numbers exactly
                // up to 2^53, which covers every 32-bit literal.
                t.num = (double)strtoull(t.text.c_str() + 2, nullptr, 16);
            } else {
                while (!r.at_end() && isdigit((unsigned char)r.peek()))
                    t.text += r.get();
                if (r.peek() == '.') {
                    is_float = true;
                    t.text += r.get();
                    while (!r.at_end() && isdigit((unsigned char)r.peek()))
                        t.text += r.get();
                }
                if (r.peek() == 'e' || r.peek() == 'E') {
                    // An exponent is consumed only when a digit follows, directly or after a sign:
                    // "2e-3" becomes the Float 0.002. In "2e" the 'e' is left for the bad literal
                    // check below.
                    char n1 = r.peek(1);
                    if (isdigit((unsigned char)n1) || ((n1 == '+' || n1 == '-') && isdigit((unsigned char)r.peek(2)))) {
                        is_float = true;
                        t.text += r.get();
                        // Takes the sign or the first digit, whichever n1 was.
                        t.text += r.get();
                        while (!r.at_end() && isdigit((unsigned char)r.peek()))
                            t.text += r.get();
                    }
                }
                t.num = strtod(t.text.c_str(), nullptr);
            }
            // Suffixes: f/h for floats, u/l for integers.
            while (!r.at_end() && strchr("fFhHuUlL", r.peek())) {
                // Suffixes are not added to text. "1u" stays an Int, while "2f" becomes a Float
                // even without a point.
                char s = r.get();
                if (s == 'f' || s == 'F' || s == 'h' || s == 'H')
                    is_float = true;
            }
            if (!r.at_end() && (isalnum((unsigned char)r.peek()) || r.peek() == '_')) {
                // For "12abc" this gives one error and swallows "abc", so it does not become an
                // identifier. The token is still added, with the value 12.
                diag.error(t.pos, 3000, "syntax error: bad numeric literal");
                while (!r.at_end() && (isalnum((unsigned char)r.peek()) || r.peek() == '_'))
                    r.get();
            }
            t.kind = is_float ? Tok::Float : Tok::Int;
        } else if (c == '"') {
            t.kind = Tok::Str;
            // The quotes are left out of text, and a backslash has no special meaning. A newline
            // ends the string unread, so the line still gets its Newline token.
            r.get();
            while (!r.at_end() && r.peek() != '"' && r.peek() != '\n')
                t.text += r.get();
            if (r.peek() == '"')
                r.get();
            else
                diag.error(t.pos, 1010, "unterminated string literal");
        } else {
            t.kind = Tok::Punct;
            bool found = false;
            for (int i = 0; puncts3[i] && !found; i++)
                if (r.peek() == puncts3[i][0] && r.peek(1) == puncts3[i][1] && r.peek(2) == puncts3[i][2]) {
                    t.text = puncts3[i];
                    r.get(), r.get(), r.get();
                    found = true;
                }
            for (int i = 0; puncts2[i] && !found; i++)
                if (r.peek() == puncts2[i][0] && r.peek(1) == puncts2[i][1]) {
                    t.text = puncts2[i];
                    r.get(), r.get();
                    found = true;
                }
            if (!found) {
                // strchr would also match '\0', but c cannot be that here, since zero bytes were
                // taken as blanks above.
                if (!strchr("+-*/%<>=!&|^~?:;,.()[]{}#", c)) {
                    diag.error(t.pos, 3000, "syntax error: unexpected character '%c'", isprint((unsigned char)c) ? c : '?');
                    // The character must be consumed before going on, or the loop would meet it
                    // again forever.
                    r.get();
                    continue;
                }
                t.text = std::string(1, r.get());
            }
        }
        out.push_back(t);
    }
    // Closes a last line that has no newline of its own. Empty text gives just this token, and
    // text ending in a newline gets a second one.
    Token nl;
    nl.kind = Tok::Newline;
    nl.pos = {file, r.line, r.col};
    out.push_back(nl);
    return out;
}

}  // namespace hlsl

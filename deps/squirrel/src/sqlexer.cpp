// sqlexer.cpp -- turns source characters into tokens, one token of lookahead for the compiler.
// Invariant: _cur is always the first character not yet consumed; _tokline/_tokcolumn give the
// start of the token lex() returned last.
#include "sqlexer.h"
#include <stdlib.h>

// Splits the source into tokens, reading one character at a time through the caller's read
// function. lex() skips blanks and comments, picks a branch by the current character and passes
// longer tokens to readNumber(), readString() and readIdentifier(), which leave their value in
// _nvalue, _fvalue or _svalue. A failure keeps the first message and sets the current character to
// 0, so this call and later ones return -1. The table here serves both directions: spelling to
// token in readIdentifier(), token to spelling in tokenText().
static const struct { const char *name; SQInteger tok; } keywords[] = {
  {"while", TK_WHILE}, {"do", TK_DO}, {"if", TK_IF}, {"else", TK_ELSE}, {"break", TK_BREAK},
  {"continue", TK_CONTINUE}, {"return", TK_RETURN}, {"null", TK_NULL}, {"function", TK_FUNCTION},
  {"local", TK_LOCAL}, {"for", TK_FOR}, {"foreach", TK_FOREACH}, {"in", TK_IN},
  {"typeof", TK_TYPEOF}, {"base", TK_BASE}, {"delete", TK_DELETE}, {"try", TK_TRY},
  {"catch", TK_CATCH}, {"throw", TK_THROW}, {"clone", TK_CLONE}, {"yield", TK_YIELD},
  {"resume", TK_RESUME}, {"switch", TK_SWITCH}, {"case", TK_CASE}, {"default", TK_DEFAULT},
  {"this", TK_THIS}, {"class", TK_CLASS}, {"extends", TK_EXTENDS},
  {"constructor", TK_CONSTRUCTOR}, {"instanceof", TK_INSTANCEOF}, {"true", TK_TRUE},
  {"false", TK_FALSE}, {"static", TK_STATIC}, {"enum", TK_ENUM}, {"const", TK_CONST},
  {"__LINE__", TK___LINE__}, {"__FILE__", TK___FILE__},
};

void SQLexer::init(SQSharedState *ss, SQLEXREADFUNC rd, SQUserPointer up) {
  _ss = ss;
  _read = rd;
  _up = up;
  _pins = SQObjectPtr(OT_TABLE, SQTable::create(ss, 0));
  next();
}

void SQLexer::next() {
  if (_cur == '\n') {
    _line++;
    _column = 0;
  }
  _cur = _read(_up);
  _column++;
}

void SQLexer::fail(const char *msg) {
  if (!_error) _error = msg;
  _cur = 0;
}

// buf needs room for two characters and is written only for single-character tokens; other results
// point to constant strings. A code with no spelling, such as -1, gives "?".
const char *SQLexer::tokenText(SQInteger tok, char *buf) {
  if (tok > 0 && tok < 256) {
    buf[0] = (char)tok;
    buf[1] = 0;
    return buf;
  }
  for (auto &k : keywords)
    if (k.tok == tok) return k.name;
  switch (tok) {
    case TK_IDENTIFIER: return "IDENTIFIER";
    case TK_STRING_LITERAL: return "STRING_LITERAL";
    case TK_INTEGER: return "INTEGER";
    case TK_FLOAT: return "FLOAT";
    case TK_EQ: return "==";
    case TK_NE: return "!=";
    case TK_LE: return "<=";
    case TK_GE: return ">=";
    case TK_3WAYSCMP: return "<=>";
    case TK_AND: return "&&";
    case TK_OR: return "||";
    case TK_SHIFTL: return "<<";
    case TK_SHIFTR: return ">>";
    case TK_USHIFTR: return ">>>";
    case TK_PLUSPLUS: return "++";
    case TK_MINUSMINUS: return "--";
    case TK_PLUSEQ: return "+=";
    case TK_MINUSEQ: return "-=";
    case TK_MULEQ: return "*=";
    case TK_DIVEQ: return "/=";
    case TK_MODEQ: return "%=";
    case TK_NEWSLOT: return "<-";
    case TK_DOUBLE_COLON: return "::";
    case TK_VARPARAMS: return "...";
    case TK_ATTR_OPEN: return "</";
    case TK_ATTR_CLOSE: return "/>";
    case TK_EOF: return "end of file";
  }
  return "?";
}

SQInteger SQLexer::lex() {
  _newlineBefore = false;
  // Taken before blanks are skipped, while _line is still the line on which the previous token
  // ended.
  _prevline = _line;
  for (;;) {
    _tokline = _line;
    _tokcolumn = _column;
    switch (_cur) {
      case 0:
        if (_error) return _token = -1;
        return _token = TK_EOF;
      case '\n': _newlineBefore = true; next(); continue;
      case ' ': case '\t': case '\r': next(); continue;
      case '#':
        while (_cur != '\n' && _cur != 0) next();
        continue;
      case '/':
        next();
        if (_cur == '/') {
          while (_cur != '\n' && _cur != 0) next();
          continue;
        }
        if (_cur == '*') {
          next();
          for (;;) {
            if (_cur == 0) { fail(SQE_COMMENT_OPEN); return _token = -1; }
            if (_cur == '\n') _newlineBefore = true;
            if (_cur == '*') {
              next();
              if (_cur == '/') { next(); break; }
              // The character after the star is examined afresh, so a comment ending in two stars
              // and a slash still closes.
              continue;
            }
            next();
          }
          continue;
        }
        if (_cur == '=') { next(); return _token = TK_DIVEQ; }
        if (_cur == '>') { next(); return _token = TK_ATTR_CLOSE; }
        return _token = '/';
      case '=':
        next();
        if (_cur == '=') { next(); return _token = TK_EQ; }
        return _token = '=';
      case '<':
        next();
        // The longest match wins: <=> is tried before <= is returned. As <- is one token, a<-1
        // yields a, <- and 1, not a comparison with -1.
        if (_cur == '=') {
          next();
          if (_cur == '>') { next(); return _token = TK_3WAYSCMP; }
          return _token = TK_LE;
        }
        if (_cur == '-') { next(); return _token = TK_NEWSLOT; }
        if (_cur == '<') { next(); return _token = TK_SHIFTL; }
        if (_cur == '/') { next(); return _token = TK_ATTR_OPEN; }
        return _token = '<';
      case '>':
        next();
        if (_cur == '=') { next(); return _token = TK_GE; }
        if (_cur == '>') {
          next();
          if (_cur == '>') { next(); return _token = TK_USHIFTR; }
          return _token = TK_SHIFTR;
        }
        return _token = '>';
      case '!':
        next();
        if (_cur == '=') { next(); return _token = TK_NE; }
        return _token = '!';
      case '@':  // a verbatim string, or a lambda expression
        next();
        if (_cur != '"') return _token = '@';
        return _token = readString('"', true);
      case '"': case '\'': {
        SQInteger d = _cur;
        return _token = readString(d, false);
      }
      case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?':
      case '^': case '~': {
        SQInteger c = _cur;
        next();
        return _token = c;
      }
      case '.':
        next();
        // Dots come alone or in threes: two fail, and .5 is read as a dot followed by the integer
        // 5.
        if (_cur != '.') return _token = '.';
        next();
        if (_cur != '.') { fail(SQE_INVALID_DOTS); return _token = -1; }
        next();
        return _token = TK_VARPARAMS;
      case '&':
        next();
        if (_cur == '&') { next(); return _token = TK_AND; }
        return _token = '&';
      case '|':
        next();
        if (_cur == '|') { next(); return _token = TK_OR; }
        return _token = '|';
      case ':':
        next();
        if (_cur == ':') { next(); return _token = TK_DOUBLE_COLON; }
        return _token = ':';
      case '*':
        next();
        if (_cur == '=') { next(); return _token = TK_MULEQ; }
        return _token = '*';
      case '%':
        next();
        if (_cur == '=') { next(); return _token = TK_MODEQ; }
        return _token = '%';
      case '-':
        next();
        if (_cur == '=') { next(); return _token = TK_MINUSEQ; }
        if (_cur == '-') { next(); return _token = TK_MINUSMINUS; }
        return _token = '-';
      case '+':
        next();
        if (_cur == '=') { next(); return _token = TK_PLUSEQ; }
        if (_cur == '+') { next(); return _token = TK_PLUSPLUS; }
        return _token = '+';
      default:
        if (_cur >= '0' && _cur <= '9') return _token = readNumber();
        if (_cur == '_' || (_cur >= 'a' && _cur <= 'z') || (_cur >= 'A' && _cur <= 'Z'))
          return _token = readIdentifier();
        // Tab, newline and carriage return were handled above, so whatever else lies below 32 is
        // refused, including a negative code from the reader.
        if (_cur < 32 || _cur == 127) {
          fail(SQE_CONTROL_CHARACTER);
          return _token = -1;
        }
        {  // any other character is a token of its own, which the parser then refuses
          SQInteger c = _cur;
          next();
          return _token = c;
        }
    }
  }
}

SQInteger SQLexer::readIdentifier() {
  _buf.resize(0);
  while (_cur == '_' || (_cur >= 'a' && _cur <= 'z') || (_cur >= 'A' && _cur <= 'Z') ||
         (_cur >= '0' && _cur <= '9')) {
    _buf.push_back((SQChar)_cur);
    next();
  }
  // strcmp() needs the terminator, which is then left out of the length given to sq_string(). The
  // match is exact, so While is an identifier.
  _buf.push_back(0);
  for (auto &k : keywords)
    if (strcmp(k.name, _buf._vals) == 0) return k.tok;
  _svalue = sq_string(_ss, _buf._vals, (SQInteger)_buf.size() - 1);
  // _svalue is a plain pointer; the reference held by this table keeps the string from being
  // freed.
  _table(_pins)->newSlot(sq_mkobj(OT_STRING, _svalue), SQObjectPtr());
  return TK_IDENTIFIER;
}

static SQInteger hexval(SQInteger c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

SQInteger SQLexer::readNumber() {
  _buf.resize(0);
  if (_cur == '0') {
    next();
    if (_cur == 'x' || _cur == 'X') {
      next();
      // Unsigned, so that shifting into the top bit is well defined. With an 8-byte SQInteger
      // sixteen F digits give -1, and a seventeenth digit fails below even if it is a leading
      // zero.
      SQUnsignedInteger v = 0;
      SQInteger n = 0;
      while (hexval(_cur) >= 0) {
        v = (v << 4) | (SQUnsignedInteger)hexval(_cur);
        n++;
        next();
      }
      if (n == 0) { fail(SQE_HEX_DIGITS_EXPECTED); return -1; }
      if (n > (SQInteger)sizeof(SQInteger) * 2) { fail(SQE_HEX_TOO_LONG); return -1; }
      _nvalue = (SQInteger)v;
      return TK_INTEGER;
    }
    // A leading 0 followed by 0 to 7 means octal: 017 gives 1 * 8 + 7 = 15, and 018 fails at the
    // 8. With 8 or 9 right after the 0, as in 08, the number is read as decimal below.
    if (_cur >= '0' && _cur <= '7') {
      SQUnsignedInteger v = 0;
      while (_cur >= '0' && _cur <= '9') {
        if (_cur > '7') { fail(SQE_INVALID_OCTAL); return -1; }
        v = v * 8 + (SQUnsignedInteger)(_cur - '0');
        next();
      }
      _nvalue = (SQInteger)v;
      return TK_INTEGER;
    }
    _buf.push_back('0');
  }
  bool isfloat = false;
  while ((_cur >= '0' && _cur <= '9') || _cur == '.' || _cur == 'e' || _cur == 'E') {
    if (_cur == '.') {
      // A second dot, or one after an exponent, ends the number: 1.2.3 gives 1.2, a dot and 3.
      if (isfloat) break;
      isfloat = true;
    }
    if (_cur == 'e' || _cur == 'E') {
      isfloat = true;
      _buf.push_back((SQChar)_cur);
      next();
      // A sign belongs to the number only directly after the e, and a digit has to follow: 1e-3
      // passes, 1e+ fails. The outer loop collects the digits.
      if (_cur == '+' || _cur == '-') {
        _buf.push_back((SQChar)_cur);
        next();
      }
      if (!(_cur >= '0' && _cur <= '9')) { fail(SQE_EXPONENT_EXPECTED); return -1; }
      continue;
    }
    _buf.push_back((SQChar)_cur);
    next();
  }
  _buf.push_back(0);
  if (isfloat) {
    _fvalue = (SQFloat)strtod(_buf._vals, nullptr);
    return TK_FLOAT;
  }
  // For 42 the sum goes 4, then 4 * 10 + 2 = 42. Digits are not counted here as they are for hex,
  // and a value too large wraps.
  SQUnsignedInteger v = 0;
  for (const SQChar *p = _buf._vals; *p; p++) v = v * 10 + (SQUnsignedInteger)(*p - '0');
  _nvalue = (SQInteger)v;
  return TK_INTEGER;
}

// Expects _cur on the opening quote. Text gathers in _buf with escapes already translated. The
// delimiter decides the result: a single quote gives an integer, a double quote a string.
SQInteger SQLexer::readString(SQInteger delim, bool verbatim) {
  _buf.resize(0);
  next();
  for (;;) {
    if (_cur == 0) { fail(SQE_UNFINISHED_STRING); return -1; }
    if (_cur == delim) {
      next();
      // The quote just passed ends the text unless another follows: @"a""b" reads as a"b.
      if (verbatim && _cur == delim) {  // "" inside a verbatim string
        _buf.push_back((SQChar)delim);
        next();
        continue;
      }
      break;
    }
    if (_cur == '\n' && !verbatim) { fail(SQE_NEWLINE_IN_CONSTANT); return -1; }
    if (_cur == '\\' && !verbatim) {
      next();
      SQInteger c = _cur;
      switch (c) {
        case 't': _buf.push_back('\t'); next(); break;
        case 'a': _buf.push_back('\a'); next(); break;
        case 'b': _buf.push_back('\b'); next(); break;
        case 'n': _buf.push_back('\n'); next(); break;
        case 'r': _buf.push_back('\r'); next(); break;
        case 'v': _buf.push_back('\v'); next(); break;
        case 'f': _buf.push_back('\f'); next(); break;
        // Takes one digit only, so \012 is a zero byte followed by the characters 12.
        case '0': _buf.push_back('\0'); next(); break;
        case '\\': case '"': case '\'': _buf.push_back((SQChar)c); next(); break;
        case 'x': {
          next();
          SQInteger v = 0, n = 0;
          // At most two digits are taken: \x41B gives the byte 0x41 and then the letter B, and
          // \x4g gives 4 and then g.
          while (n < 2 && hexval(_cur) >= 0) {
            v = v * 16 + hexval(_cur);
            n++;
            next();
          }
          if (n == 0) { fail(SQE_HEX_ESCAPE_EXPECTED); return -1; }
          _buf.push_back((SQChar)v);
          break;
        }
        default: fail(SQE_UNKNOWN_ESCAPE); return -1;
      }
      continue;
    }
    _buf.push_back((SQChar)_cur);
    next();
  }
  if (delim == '\'') {
    if (_buf.size() == 0) { fail(SQE_EMPTY_CONSTANT); return -1; }
    if (_buf.size() > 1) { fail(SQE_CONSTANT_TOO_LONG); return -1; }
    // The cast through signed char extends the sign: 'A' gives 65, '\xff' gives -1.
    _nvalue = (SQInteger)(signed char)_buf[0];
    return TK_INTEGER;
  }
  // The length is passed explicitly because the text may hold zero bytes and no terminator was
  // added; the "" stands in when the buffer has no storage.
  _svalue = sq_string(_ss, _buf._vals ? _buf._vals : "", (SQInteger)_buf.size());
  _table(_pins)->newSlot(sq_mkobj(OT_STRING, _svalue), SQObjectPtr());
  return TK_STRING_LITERAL;
}

// sqstdstring.cpp -- the script string library: format, strip, lstrip, rstrip, split and regexp.
#include <sqstdstring.h>
#include "../src/sqerrors.h"

#include <stdio.h>
#include <string.h>

namespace {

const int FORMAT_MAX_DIGITS = 2;  // of a width or a precision, as the printf family is used here

bool str_is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One conversion of a format string: "%[flags][width][.precision]conversion".
struct FormatSpec {
  char text[16];  // the conversion as printf reads it
  int width;
  int precision;  // -1 when absent
  bool left;
  char conv;
};

// Reads the conversion after '%' at fmt[*pos]; advances *pos past it. Returns an error or null.
const char *format_parse(const SQChar *fmt, SQInteger len, SQInteger *pos, FormatSpec *spec) {
  SQInteger i = *pos;
  int n = 0;
  spec->text[n++] = '%';
  spec->left = false;
  while (i < len && strchr("-+ #0", fmt[i]) && fmt[i]) {
    if (fmt[i] == '-') spec->left = true;
    if (n < 8) spec->text[n++] = fmt[i];
    i++;
  }
  spec->width = 0;
  for (int d = 0; i < len && fmt[i] >= '0' && fmt[i] <= '9'; d++, i++) {
    if (d == FORMAT_MAX_DIGITS) return SQE_FORMAT_WIDTH;
    spec->width = spec->width * 10 + (fmt[i] - '0');
    spec->text[n++] = fmt[i];
  }
  spec->precision = -1;
  if (i < len && fmt[i] == '.') {
    spec->text[n++] = '.';
    i++;
    spec->precision = 0;
    for (int d = 0; i < len && fmt[i] >= '0' && fmt[i] <= '9'; d++, i++) {
      if (d == FORMAT_MAX_DIGITS) return SQE_FORMAT_PRECISION;
      spec->precision = spec->precision * 10 + (fmt[i] - '0');
      spec->text[n++] = fmt[i];
    }
  }
  if (i >= len || !fmt[i] || !strchr("diouxXceEfgGs", fmt[i])) return SQE_FORMAT_INVALID;
  spec->conv = fmt[i++];
  spec->text[n++] = spec->conv;
  spec->text[n] = 0;
  *pos = i;
  return nullptr;
}

// Writes a string value padded or cut as %s would, without stopping at zero bytes.
SQInteger format_string(const FormatSpec &spec, const SQChar *s, SQInteger len, SQChar *out) {
  if (spec.precision >= 0 && len > spec.precision) len = spec.precision;
  SQInteger pad = spec.width > len ? spec.width - len : 0;
  if (!spec.left) memset(out, ' ', pad);
  memcpy(out + (spec.left ? 0 : pad), s, len);
  if (spec.left) memset(out + len, ' ', pad);
  return len + pad;
}

// The longest piece one conversion of a number writes: widths and precisions have two digits.
const SQInteger FORMAT_NUMBER_MAX = 512;

// Formats into the machine's scratch pad, growing it as pieces need; returns the length, or -1
// with the error thrown on the machine. *out is the pad (it may move while it grows).
SQInteger format_run(HSQUIRRELVM v, SQInteger fmtidx, SQChar **out) {
  const SQChar *fmt;
  sq_getstring(v, fmtidx, &fmt);
  SQInteger len = sq_getsize(v, fmtidx);
  SQInteger nparam = fmtidx + 1;
  SQInteger top = sq_gettop(v);
  SQInteger cap = len + FORMAT_NUMBER_MAX, n = 0;
  SQChar *buf = sq_getscratchpad(v, cap);
  auto room = [&](SQInteger need) {
    if (n + need + 1 > cap) {
      cap = (n + need + 1) * 2;
      buf = sq_getscratchpad(v, cap);
    }
  };
  for (SQInteger i = 0; i < len;) {
    if (fmt[i] != '%' || (i + 1 < len && fmt[i + 1] == '%')) {  // text, or "%%"
      room(1);
      buf[n++] = fmt[i];
      i += fmt[i] == '%' ? 2 : 1;
      continue;
    }
    i++;
    FormatSpec spec;
    const char *err = format_parse(fmt, len, &i, &spec);
    if (err) return sq_throwerror(v, err), -1;
    if (nparam > top) return sq_throwerror(v, SQE_FORMAT_PARAMETERS), -1;
    switch (spec.conv) {
      case 'd':
      case 'i':
      case 'c':
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        SQInteger value;
        if (SQ_FAILED(sq_getinteger(v, nparam, &value))) return sq_throwerror(v, SQE_FORMAT_INTEGER), -1;
        room(FORMAT_NUMBER_MAX);
        if (spec.conv == 'd' || spec.conv == 'i' || spec.conv == 'c')
          n += snprintf(buf + n, FORMAT_NUMBER_MAX, spec.text, (int)value);
        else
          n += snprintf(buf + n, FORMAT_NUMBER_MAX, spec.text, (unsigned int)value);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        SQFloat value;
        if (SQ_FAILED(sq_getfloat(v, nparam, &value))) return sq_throwerror(v, SQE_FORMAT_FLOAT), -1;
        room(FORMAT_NUMBER_MAX);
        n += snprintf(buf + n, FORMAT_NUMBER_MAX, spec.text, (double)value);
        break;
      }
      default: {  // 's', the last conversion format_parse admits
        const SQChar *s;
        if (SQ_FAILED(sq_getstring(v, nparam, &s))) return sq_throwerror(v, SQE_FORMAT_STRING), -1;
        SQInteger slen = sq_getsize(v, nparam);
        room(slen + spec.width);
        n += format_string(spec, s, slen, buf + n);
        break;
      }
    }
    nparam++;
  }
  buf[n] = 0;
  *out = buf;
  return n;
}

SQInteger str_format(HSQUIRRELVM v) {
  SQChar *out;
  SQInteger len;
  if (SQ_FAILED(sqstd_format(v, 2, &len, &out))) return SQ_ERROR;
  sq_pushstring(v, out, len);
  return 1;
}

// Pushes str[begin, end) as a new string.
SQInteger str_push_range(HSQUIRRELVM v, const SQChar *begin, const SQChar *end) {
  sq_pushstring(v, begin, end - begin);
  return 1;
}

SQInteger str_strip(HSQUIRRELVM v) {
  const SQChar *s;
  sq_getstring(v, 2, &s);
  const SQChar *b = s, *e = s + sq_getsize(v, 2);
  while (b < e && str_is_space(*b)) b++;
  while (e > b && str_is_space(e[-1])) e--;
  return str_push_range(v, b, e);
}

SQInteger str_lstrip(HSQUIRRELVM v) {
  const SQChar *s;
  sq_getstring(v, 2, &s);
  const SQChar *b = s, *e = s + sq_getsize(v, 2);
  while (b < e && str_is_space(*b)) b++;
  return str_push_range(v, b, e);
}

SQInteger str_rstrip(HSQUIRRELVM v) {
  const SQChar *s;
  sq_getstring(v, 2, &s);
  const SQChar *b = s, *e = s + sq_getsize(v, 2);
  while (e > b && str_is_space(e[-1])) e--;
  return str_push_range(v, b, e);
}

// Splits at every separator character; empty pieces are left out.
SQInteger str_split(HSQUIRRELVM v) {
  const SQChar *s, *seps;
  sq_getstring(v, 2, &s);
  sq_getstring(v, 3, &seps);
  SQInteger nseps = sq_getsize(v, 3);
  if (nseps == 0) return sq_throwerror(v, SQE_EMPTY_SEPARATORS);
  const SQChar *e = s + sq_getsize(v, 2);
  sq_newarray(v, 0);
  const SQChar *piece = s;
  for (const SQChar *p = s;; p++) {
    if (p == e || memchr(seps, *p, nseps)) {
      if (p > piece) {
        sq_pushstring(v, piece, p - piece);
        sq_arrayappend(v, -2);
      }
      if (p == e) break;
      piece = p + 1;
    }
  }
  return 1;
}

// The regexp class: each instance holds one compiled expression as its user pointer.
SQUserPointer rex_typetag() {
  static int tag;
  return &tag;
}

SQInteger rex_release(SQUserPointer p, SQInteger) {
  sqstd_rex_free((SQRex *)p);
  return 1;
}

SQRex *rex_self(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, 1, &p, rex_typetag()))) return nullptr;
  return (SQRex *)p;
}

SQInteger rex_constructor(HSQUIRRELVM v) {
  const SQChar *pattern, *error = nullptr;
  sq_getstring(v, 2, &pattern);
  SQRex *rex = sqstd_rex_compile(pattern, &error);
  if (!rex) return sq_throwerror(v, error);
  sq_setinstanceup(v, 1, rex);
  sq_setreleasehook(v, 1, rex_release);
  return 0;
}

// Reads the subject string and the optional start index of search and capture.
bool rex_subject(HSQUIRRELVM v, const SQChar **str, SQInteger *start, SQInteger *len) {
  sq_getstring(v, 2, str);
  *len = sq_getsize(v, 2);
  *start = 0;
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, start);
  return *start >= 0 && *start <= *len;
}

void rex_push_range(HSQUIRRELVM v, SQInteger begin, SQInteger end) {
  sq_newtable(v);
  sq_pushstring(v, "begin", -1);
  sq_pushinteger(v, begin);
  sq_rawset(v, -3);
  sq_pushstring(v, "end", -1);
  sq_pushinteger(v, end);
  sq_rawset(v, -3);
}

SQInteger rex_match(HSQUIRRELVM v) {
  SQRex *rex = rex_self(v);
  if (!rex) return sq_throwerror(v, SQE_REGEXP_INSTANCE);
  const SQChar *str;
  sq_getstring(v, 2, &str);
  sq_pushbool(v, sqstd_rex_match(rex, str));
  return 1;
}

// search and capture: finds the first match from the optional start index and lets
// on_match push the result; no match gives null.
template <class OnMatch>
SQInteger rex_find(HSQUIRRELVM v, OnMatch on_match) {
  SQRex *rex = rex_self(v);
  if (!rex) return sq_throwerror(v, SQE_REGEXP_INSTANCE);
  const SQChar *str, *b, *e;
  SQInteger start, len;
  if (!rex_subject(v, &str, &start, &len)) return sq_throwerror(v, SQE_REGEXP_START);
  if (!sqstd_rex_searchrange(rex, str + start, str + len, &b, &e)) {
    sq_pushnull(v);
    return 1;
  }
  on_match(rex, str, b, e);
  return 1;
}

SQInteger rex_search(HSQUIRRELVM v) {
  return rex_find(v, [v](SQRex *, const SQChar *str, const SQChar *b, const SQChar *e) {
    rex_push_range(v, b - str, e - str);
  });
}

SQInteger rex_capture(HSQUIRRELVM v) {
  return rex_find(v, [v](SQRex *rex, const SQChar *str, const SQChar *, const SQChar *) {
    SQInteger n = sqstd_rex_getsubexpcount(rex);
    sq_newarray(v, 0);
    for (SQInteger i = 0; i < n; i++) {
      SQRexMatch m;
      sqstd_rex_getsubexp(rex, i, &m);
      // A group that took no part in the match reports an empty range at 0.
      SQInteger mb = m.begin ? m.begin - str : 0;
      rex_push_range(v, mb, mb + (m.begin ? m.len : 0));
      sq_arrayappend(v, -2);
    }
  });
}

SQInteger rex_subexpcount(HSQUIRRELVM v) {
  SQRex *rex = rex_self(v);
  if (!rex) return sq_throwerror(v, SQE_REGEXP_INSTANCE);
  sq_pushinteger(v, sqstd_rex_getsubexpcount(rex));
  return 1;
}

SQInteger rex_typeof(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  return 1;
}

struct StrFunc {
  const SQChar *name;
  SQFUNCTION f;
  SQInteger nparams;
  const SQChar *mask;
};

const StrFunc string_funcs[] = {
    {"format", str_format, -2, ".s"},
    {"strip", str_strip, 2, ".s"},
    {"lstrip", str_lstrip, 2, ".s"},
    {"rstrip", str_rstrip, 2, ".s"},
    {"split", str_split, 3, ".ss"},
};

const StrFunc regexp_funcs[] = {
    {"constructor", rex_constructor, 2, ".s"},
    {"search", rex_search, -2, "xsn"},
    {"match", rex_match, 2, "xs"},
    {"capture", rex_capture, -2, "xsn"},
    {"subexpcount", rex_subexpcount, 1, "x"},
    {"_typeof", rex_typeof, 1, "x"},
};

// Creates each function as a slot of the table or class at the top of the stack.
template <size_t N>
void str_register(HSQUIRRELVM v, const StrFunc (&funcs)[N]) {
  for (const StrFunc &f : funcs) {
    sq_pushstring(v, f.name, -1);
    sq_newclosure(v, f.f, 0);
    sq_setparamscheck(v, f.nparams, f.mask);
    sq_setnativeclosurename(v, -1, f.name);
    sq_newslot(v, -3, SQFalse);
  }
}

}  // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen, SQChar **output) {
  SQInteger len = format_run(v, nformatstringidx, output);
  if (len < 0) return SQ_ERROR;
  *outlen = len;
  return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
  sq_pushstring(v, "regexp", -1);
  sq_newclass(v, SQFalse);
  sq_settypetag(v, -1, rex_typetag());
  str_register(v, regexp_funcs);
  sq_newslot(v, -3, SQFalse);
  str_register(v, string_funcs);
  return SQ_OK;
}

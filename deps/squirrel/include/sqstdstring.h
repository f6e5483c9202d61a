/* sqstdstring.h -- the script string library: format, strip, split and regular expressions */
#ifndef _SQSTD_STRING_H_
#define _SQSTD_STRING_H_

#include <squirrel.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int SQRexBool;
typedef struct SQRex SQRex;

typedef struct {
  const SQChar *begin;
  SQInteger len;
} SQRexMatch;

/* Compiles a pattern; on failure returns NULL and points *error at a static message. */
SQUIRREL_API SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error);
SQUIRREL_API void sqstd_rex_free(SQRex *exp);
/* True when the whole text matches. */
SQUIRREL_API SQBool sqstd_rex_match(SQRex *exp, const SQChar *text);
/* Leftmost match in text (or in [text_begin, text_end)); sets *out_begin and *out_end. */
SQUIRREL_API SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin,
                                     const SQChar **out_end);
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                                          const SQChar **out_begin, const SQChar **out_end);
/* Number of sub-expressions, the whole match (index 0) included. */
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex *exp);
/* Sub-expression n of the last successful match or search; false when n is out of range. */
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp);

/* Formats like printf from the string at nformatstringidx and the values after it; the result
   lives in the machine's scratch pad. */
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen,
                                   SQChar **output);

/* Registers format, strip, lstrip, rstrip, split and the class regexp into the table on top of
   the stack. */
SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif /* _SQSTD_STRING_H_ */

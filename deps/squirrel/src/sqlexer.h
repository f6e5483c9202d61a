// sqlexer.h -- tokens of the source text.
#ifndef SQLEXER_H
#define SQLEXER_H
#include "sqstate.h"

enum SQToken {
  TK_EOF = 0,
  // single characters are their own code (1..255)
  TK_IDENTIFIER = 256, TK_STRING_LITERAL, TK_INTEGER, TK_FLOAT,
  TK_EQ, TK_NE, TK_LE, TK_GE, TK_3WAYSCMP, TK_AND, TK_OR, TK_SHIFTL, TK_SHIFTR, TK_USHIFTR,
  TK_PLUSPLUS, TK_MINUSMINUS, TK_PLUSEQ, TK_MINUSEQ, TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_NEWSLOT,
  TK_DOUBLE_COLON, TK_VARPARAMS, TK_ATTR_OPEN, TK_ATTR_CLOSE,
  // keywords
  TK_WHILE, TK_DO, TK_IF, TK_ELSE, TK_BREAK, TK_CONTINUE, TK_RETURN, TK_NULL, TK_FUNCTION,
  TK_LOCAL, TK_FOR, TK_FOREACH, TK_IN, TK_TYPEOF, TK_BASE, TK_DELETE, TK_TRY, TK_CATCH,
  TK_THROW, TK_CLONE, TK_YIELD, TK_RESUME, TK_SWITCH, TK_CASE, TK_DEFAULT, TK_THIS, TK_CLASS,
  TK_EXTENDS, TK_CONSTRUCTOR, TK_INSTANCEOF, TK_TRUE, TK_FALSE, TK_STATIC, TK_ENUM, TK_CONST,
  TK___LINE__, TK___FILE__
};

struct SQLexer {
  SQSharedState *_ss;
  SQLEXREADFUNC _read;
  SQUserPointer _up;
  SQInteger _cur;          // current character, 0 at the end
  SQInteger _line = 1, _column = 0;
  SQInteger _tokline = 1, _tokcolumn = 1;  // where the current token started
  SQInteger _prevline = 1;                 // line of the previous token's end
  SQInteger _token = 0;
  bool _newlineBefore = false;             // a line break separates this token from the previous
  SQVec<SQChar> _buf;                      // text of the last string or identifier
  SQInteger _nvalue = 0;
  SQFloat _fvalue = 0;
  SQString *_svalue = nullptr;             // interned text of the last string or identifier
  const char *_error = nullptr;            // set when a lexical error ends the text
  SQObjectPtr _pins;                       // every string lexed, alive until compilation ends

  void init(SQSharedState *ss, SQLEXREADFUNC rd, SQUserPointer up);
  SQInteger lex();
  static const char *tokenText(SQInteger tok, char *buf);

 private:
  void next();
  SQInteger readString(SQInteger delim, bool verbatim);
  SQInteger readNumber();
  SQInteger readIdentifier();
  void fail(const char *msg);
};

#endif

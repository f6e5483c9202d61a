// sqstdrex.cpp -- regular expressions: patterns compiled to a node list, matched by backtracking.
//
// A node sequence is linked through `next` and ends with -1. Reaching the end of a sequence hands
// the position to the continuation (the rest of the enclosing pattern), so each alternative and
// each repeat count is tried in order, leftmost and greedy. Continuations, open choices and the
// capture undo log live on heap stacks owned by the expression: backtracking pops a choice and
// undoes the captures set since, and no text is long enough to overflow the C stack. Every
// character test is a 256-bit set, so literals, `.`, classes and the predefined classes match
// the same way.
#include <sqstdstring.h>
#include "../src/sqerrors.h"

#include <string.h>

namespace {

enum RexOp : unsigned char { REX_SET, REX_BOL, REX_EOL, REX_WORDB, REX_NWORDB, REX_GROUP, REX_ALT, REX_REPEAT };

struct RexNode {
  RexOp op;
  int next;  // following node of the sequence, -1 at its end
  int a;     // SET: set index; GROUP: first ALT; ALT: head of its sequence; REPEAT: the repeated node
  int b;     // GROUP: capture index or -1; ALT: next ALT or -1; REPEAT: least count
  int c;     // REPEAT: greatest count, -1 when unbounded
};

struct RexSet {
  unsigned char bits[32];
};

const int REX_MAX_COUNT = 0xffff;

// What follows the end of a sequence: close a group, count a repeat, or finish the match.
struct RexCont {
  enum Kind { DONE, GROUP, REPEAT } kind;
  int node;
  int count;             // REPEAT: passes done before this one
  const SQChar *start;   // where the group or the pass began
  int up;                // the continuation after this one
};

// A way to go on when the current path fails: the next alternative of a group, a run of a
// repeated set one shorter, or leaving a repeat.
struct RexChoice {
  enum Kind { ALT, RUN, EXIT } kind;
  int node;              // ALT: the alternative; RUN, EXIT: the repeat
  int group;             // ALT: its group
  const SQChar *s;
  const SQChar *least;   // RUN: the shortest run allowed
  int k;
  int cont_top;          // stack heights to return to
  int undo_top;
};

// A capture's value before the current path set it.
struct RexUndo {
  int index;
  SQRexMatch old;
};

}  // namespace

struct SQRex {
  RexNode *nodes;
  int nnodes;
  int node_cap;
  RexSet *sets;
  int nsets;
  int set_cap;
  int first;        // the group of the whole expression (capture 0)
  int nsubexp;
  SQRexMatch *matches;
  RexSet first_chars;  // characters a match can begin with, when it cannot be empty
  bool nullable;       // a match can be empty (or begin with a zero-width test)
  const char *p;    // parse position
  const SQChar *error;
  const SQChar *bol;  // range being matched
  const SQChar *eol;
  const SQChar *match_end;
  bool whole;       // the match must reach eol
  RexCont *conts;   // matcher stacks, kept between matches
  int nconts, cont_cap;
  RexChoice *choices;
  int nchoices, choice_cap;
  RexUndo *undos;
  int nundos, undo_cap;
};

namespace {

// Character classes of the "C" locale, fixed here so both builds agree.
bool rex_is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool rex_is_digit(int c) { return c >= '0' && c <= '9'; }
bool rex_is_word(int c) { return rex_is_alpha(c) || rex_is_digit(c) || c == '_'; }
bool rex_is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool rex_is_xdigit(int c) { return rex_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool rex_is_cntrl(int c) { return c < 32 || c == 127; }
bool rex_is_punct(int c) { return c > 32 && c < 127 && !rex_is_alpha(c) && !rex_is_digit(c); }

bool rex_in_set(const RexSet &s, unsigned char c) { return (s.bits[c >> 3] >> (c & 7)) & 1; }
void rex_set_add(RexSet &s, unsigned char c) { s.bits[c >> 3] |= (unsigned char)(1 << (c & 7)); }

int rex_fail(SQRex *e, const char *msg) {
  if (!e->error) e->error = msg;
  return -1;
}

int rex_new_node(SQRex *e, RexOp op) {
  if (e->nnodes == e->node_cap) return rex_fail(e, SQE_REX_TOO_COMPLEX);
  RexNode &n = e->nodes[e->nnodes];
  n.op = op;
  n.next = n.a = n.b = n.c = -1;
  return e->nnodes++;
}

int rex_new_set(SQRex *e) {
  if (e->nsets == e->set_cap) return rex_fail(e, SQE_REX_TOO_COMPLEX);
  memset(&e->sets[e->nsets], 0, sizeof(RexSet));
  return e->nsets++;
}

// Adds the predefined class letter `cls` to the set; false when it names no class.
bool rex_add_class(RexSet &s, char cls) {
  bool (*test)(int) = nullptr;
  bool (*lower)(int) = [](int c) { return c >= 'a' && c <= 'z'; };
  bool (*upper)(int) = [](int c) { return c >= 'A' && c <= 'Z'; };
  switch (cls | 0x20) {
    case 'a': test = rex_is_alpha; break;
    case 'w': test = rex_is_word; break;
    case 's': test = rex_is_space; break;
    case 'd': test = rex_is_digit; break;
    case 'x': test = rex_is_xdigit; break;
    case 'c': test = rex_is_cntrl; break;
    case 'p': test = rex_is_punct; break;
    default: break;
  }
  if (cls == 'l') test = lower;
  if (cls == 'u') test = upper;
  if (!test) return false;
  bool negate = cls >= 'A' && cls <= 'Z';
  for (int c = 0; c < 256; c++)
    if (test(c) != negate) rex_set_add(s, (unsigned char)c);
  return true;
}

// The character an escape stands for inside and outside classes: \t \n \r \f, else itself.
char rex_escaped_char(char c) {
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    default: return c;
  }
}

int rex_parse_alternatives(SQRex *e, int capture);

int rex_parse_class(SQRex *e) {
  int si = rex_new_set(e);
  if (si < 0) return -1;
  RexSet &s = e->sets[si];
  bool negate = false;
  if (*e->p == '^') {
    negate = true;
    e->p++;
  }
  bool empty = true;
  while (*e->p != ']') {
    if (!*e->p) return rex_fail(e, SQE_REX_EXPECTED_BRACKET);
    unsigned char lo;
    if (*e->p == '\\') {
      char c = e->p[1];
      if (!c) return rex_fail(e, SQE_REX_END);
      e->p += 2;
      if (rex_add_class(s, c)) {
        empty = false;
        continue;
      }
      lo = (unsigned char)rex_escaped_char(c);
    } else {
      lo = (unsigned char)*e->p++;
    }
    unsigned char hi = lo;
    if (e->p[0] == '-' && e->p[1] && e->p[1] != ']') {
      e->p++;
      if (*e->p == '\\') {
        if (!e->p[1]) return rex_fail(e, SQE_REX_END);
        hi = (unsigned char)rex_escaped_char(e->p[1]);
        e->p += 2;
      } else {
        hi = (unsigned char)*e->p++;
      }
      if (hi < lo) return rex_fail(e, SQE_REX_CLASS_RANGE);
    }
    for (int c = lo; c <= hi; c++) rex_set_add(s, (unsigned char)c);
    empty = false;
  }
  e->p++;
  if (empty) return rex_fail(e, SQE_REX_EMPTY_CLASS);
  if (negate)
    for (unsigned char &b : s.bits) b = (unsigned char)~b;
  int n = rex_new_node(e, REX_SET);
  if (n >= 0) e->nodes[n].a = si;
  return n;
}

int rex_set_node(SQRex *e, int si) {
  int n = rex_new_node(e, REX_SET);
  if (n >= 0) e->nodes[n].a = si;
  return n;
}

int rex_char_node(SQRex *e, unsigned char c) {
  int si = rex_new_set(e);
  if (si < 0) return -1;
  rex_set_add(e->sets[si], c);
  return rex_set_node(e, si);
}

int rex_parse_atom(SQRex *e) {
  char c = *e->p;
  switch (c) {
    case '(': {
      int capture = -1;
      if (e->p[1] == '?' && e->p[2] == ':') {
        e->p += 3;
      } else {
        e->p++;
        capture = e->nsubexp++;
      }
      int g = rex_parse_alternatives(e, capture);
      if (g < 0) return -1;
      if (*e->p != ')') return rex_fail(e, SQE_EXPECTED_PAREN);
      e->p++;
      return g;
    }
    case '[':
      e->p++;
      return rex_parse_class(e);
    case '.': {
      e->p++;
      int si = rex_new_set(e);
      if (si < 0) return -1;
      memset(e->sets[si].bits, 0xff, sizeof(e->sets[si].bits));
      return rex_set_node(e, si);
    }
    case '^': e->p++; return rex_new_node(e, REX_BOL);
    case '$': e->p++; return rex_new_node(e, REX_EOL);
    case '*':
    case '+':
    case '?':
    case '{': return rex_fail(e, SQE_REX_NOTHING_TO_REPEAT);
    case '\\': {
      char x = e->p[1];
      if (!x) return rex_fail(e, SQE_REX_END);
      e->p += 2;
      if (x == 'b') return rex_new_node(e, REX_WORDB);
      if (x == 'B') return rex_new_node(e, REX_NWORDB);
      int si = rex_new_set(e);
      if (si < 0) return -1;
      if (!rex_add_class(e->sets[si], x)) rex_set_add(e->sets[si], (unsigned char)rex_escaped_char(x));
      return rex_set_node(e, si);
    }
    default:
      e->p++;
      return rex_char_node(e, (unsigned char)c);
  }
}

// Reads a repeat count; -1 (with the error set) when there is none.
int rex_parse_count(SQRex *e) {
  if (!rex_is_digit(*e->p)) return rex_fail(e, SQE_REX_COUNT_EXPECTED);
  int n = 0;
  while (rex_is_digit(*e->p)) {
    n = n * 10 + (*e->p++ - '0');
    if (n > REX_MAX_COUNT) return rex_fail(e, SQE_REX_COUNT_TOO_LARGE);
  }
  return n;
}

// An atom with its optional quantifier.
int rex_parse_piece(SQRex *e) {
  int atom = rex_parse_atom(e);
  if (atom < 0) return -1;
  int lo, hi;
  switch (*e->p) {
    case '*': lo = 0, hi = -1; e->p++; break;
    case '+': lo = 1, hi = -1; e->p++; break;
    case '?': lo = 0, hi = 1; e->p++; break;
    case '{':
      e->p++;
      lo = hi = rex_parse_count(e);
      if (lo < 0) return -1;
      if (*e->p == ',') {
        e->p++;
        hi = -1;
        if (*e->p != '}') {
          hi = rex_parse_count(e);
          if (hi < 0) return -1;
          if (hi < lo) return rex_fail(e, SQE_REX_REPEAT_RANGE);
        }
      }
      if (*e->p != '}') return rex_fail(e, SQE_EXPECTED_CLOSE_BRACE);
      e->p++;
      break;
    default: return atom;
  }
  if (*e->p && strchr("*+?{", *e->p)) return rex_fail(e, SQE_REX_NOTHING_TO_REPEAT);
  int r = rex_new_node(e, REX_REPEAT);
  if (r < 0) return -1;
  e->nodes[r].a = atom;
  e->nodes[r].b = lo;
  e->nodes[r].c = hi;
  return r;
}

// A sequence up to '|', ')' or the end; its head, -1 when empty (check e->error).
int rex_parse_sequence(SQRex *e) {
  int head = -1, tail = -1;
  while (*e->p && *e->p != '|' && *e->p != ')') {
    int n = rex_parse_piece(e);
    if (n < 0) return -1;
    if (tail < 0)
      head = n;
    else
      e->nodes[tail].next = n;
    tail = n;
  }
  return head;
}

int rex_parse_alternatives(SQRex *e, int capture) {
  int g = rex_new_node(e, REX_GROUP);
  if (g < 0) return -1;
  e->nodes[g].b = capture;
  int last = -1;
  for (;;) {
    int alt = rex_new_node(e, REX_ALT);
    if (alt < 0) return -1;
    int seq = rex_parse_sequence(e);
    if (e->error) return -1;
    e->nodes[alt].a = seq;
    if (last < 0)
      e->nodes[g].a = alt;
    else
      e->nodes[last].b = alt;
    last = alt;
    if (*e->p != '|') return g;
    e->p++;
  }
}

bool rex_word_at(SQRex *e, const SQChar *s) {
  bool before = s > e->bol && rex_is_word((unsigned char)s[-1]);
  bool after = s < e->eol && rex_is_word((unsigned char)*s);
  return before != after;
}

// Grows a matcher stack by one entry; its storage stays with the expression between matches.
template <typename T>
T &rex_push(T *&items, int &n, int &cap) {
  if (n == cap) {
    int grown = cap ? cap * 2 : 64;
    items = (T *)sq_realloc(items, sizeof(T) * cap, sizeof(T) * grown);
    cap = grown;
  }
  return items[n++];
}

int rex_new_cont(SQRex *e, RexCont::Kind kind, int node, int count, const SQChar *start, int up) {
  RexCont &c = rex_push(e->conts, e->nconts, e->cont_cap);
  c.kind = kind;
  c.node = node;
  c.count = count;
  c.start = start;
  c.up = up;
  return e->nconts - 1;
}

void rex_new_choice(SQRex *e, RexChoice::Kind kind, int node, int group, const SQChar *s, const SQChar *least,
                    int k) {
  RexChoice &c = rex_push(e->choices, e->nchoices, e->choice_cap);
  c.kind = kind;
  c.node = node;
  c.group = group;
  c.s = s;
  c.least = least;
  c.k = k;
  c.cont_top = e->nconts;
  c.undo_top = e->nundos;
}

void rex_set_capture(SQRex *e, int index, const SQChar *begin, const SQChar *end) {
  RexUndo &u = rex_push(e->undos, e->nundos, e->undo_cap);
  u.index = index;
  u.old = e->matches[index];
  e->matches[index].begin = begin;
  e->matches[index].len = (SQInteger)(end - begin);
}

// Matches from s; every open choice (an alternative, a shorter run, one repeat less) waits on
// the choice stack, so the depth of the C stack never depends on the text.
bool rex_run(SQRex *e, const SQChar *s) {
  for (int i = 0; i < e->nsubexp; i++) {
    e->matches[i].begin = nullptr;
    e->matches[i].len = 0;
  }
  e->nconts = e->nchoices = e->nundos = 0;
  int k = rex_new_cont(e, RexCont::DONE, -1, 0, nullptr, -1);
  int i = e->first;
  for (;;) {
    bool ok = true;
    if (i < 0) {
      // End of a sequence: continue with what follows it.
      const RexCont c = e->conts[k];
      switch (c.kind) {
        case RexCont::DONE:
          if (!e->whole || s == e->eol) {
            e->match_end = s;
            return true;
          }
          ok = false;
          break;
        case RexCont::GROUP:
          if (e->nodes[c.node].b >= 0) rex_set_capture(e, e->nodes[c.node].b, c.start, s);
          i = e->nodes[c.node].next;
          k = c.up;
          break;
        case RexCont::REPEAT: {
          const RexNode &r = e->nodes[c.node];
          i = r.next;
          k = c.up;
          // A pass that consumed nothing would repeat forever: it is the last one.
          if (s != c.start && (r.c < 0 || c.count + 1 < r.c)) {
            if (c.count + 1 >= r.b) rex_new_choice(e, RexChoice::EXIT, c.node, -1, s, nullptr, c.up);
            k = rex_new_cont(e, RexCont::REPEAT, c.node, c.count + 1, s, c.up);
            i = r.a;
          }
          break;
        }
      }
    } else {
      const RexNode &n = e->nodes[i];
      switch (n.op) {
        case REX_SET:
          ok = s != e->eol && rex_in_set(e->sets[n.a], (unsigned char)*s);
          s++;
          i = n.next;
          break;
        case REX_BOL:
          ok = s == e->bol;
          i = n.next;
          break;
        case REX_EOL:
          ok = s == e->eol;
          i = n.next;
          break;
        case REX_WORDB:
        case REX_NWORDB:
          ok = rex_word_at(e, s) == (n.op == REX_WORDB);
          i = n.next;
          break;
        case REX_GROUP: {
          int alt = n.a;
          if (e->nodes[alt].b >= 0) rex_new_choice(e, RexChoice::ALT, e->nodes[alt].b, i, s, nullptr, k);
          k = rex_new_cont(e, RexCont::GROUP, i, 0, s, k);
          i = e->nodes[alt].a;
          break;
        }
        case REX_ALT:
          ok = false;  // only reached through its group
          break;
        case REX_REPEAT: {
          const RexNode &child = e->nodes[n.a];
          if (child.op == REX_SET) {
            // A repeated character set: take the longest run, give back one at a time.
            const RexSet &set = e->sets[child.a];
            const SQChar *limit = (n.c < 0 || e->eol - s < n.c) ? e->eol : s + n.c;
            const SQChar *p = s;
            while (p < limit && rex_in_set(set, (unsigned char)*p)) p++;
            const SQChar *least = s + n.b;
            ok = p >= least;
            if (ok && p > least) rex_new_choice(e, RexChoice::RUN, i, -1, p - 1, least, k);
            s = p;
            i = n.next;
          } else if (n.c == 0) {
            i = n.next;
          } else {
            if (n.b == 0) rex_new_choice(e, RexChoice::EXIT, i, -1, s, nullptr, k);
            k = rex_new_cont(e, RexCont::REPEAT, i, 0, s, k);
            i = n.a;
          }
          break;
        }
      }
    }
    if (ok) continue;
    // Backtrack to the newest open choice.
    if (e->nchoices == 0) return false;
    const RexChoice c = e->choices[--e->nchoices];
    while (e->nundos > c.undo_top) {
      const RexUndo &u = e->undos[--e->nundos];
      e->matches[u.index] = u.old;
    }
    e->nconts = c.cont_top;
    s = c.s;
    k = c.k;
    switch (c.kind) {
      case RexChoice::ALT:
        if (e->nodes[c.node].b >= 0) rex_new_choice(e, RexChoice::ALT, e->nodes[c.node].b, c.group, s, nullptr, k);
        k = rex_new_cont(e, RexCont::GROUP, c.group, 0, s, k);
        i = e->nodes[c.node].a;
        break;
      case RexChoice::RUN:
        if (s > c.least) rex_new_choice(e, RexChoice::RUN, c.node, -1, s - 1, c.least, k);
        i = e->nodes[c.node].next;
        break;
      case RexChoice::EXIT:
        i = e->nodes[c.node].next;
        break;
    }
  }
}

// Adds the characters sequence i can begin with to `first`; true when it can match empty.
bool rex_first_of_seq(SQRex *e, int i, RexSet &first);

bool rex_first_of_node(SQRex *e, int i, RexSet &first) {
  const RexNode &n = e->nodes[i];
  switch (n.op) {
    case REX_SET:
      for (int b = 0; b < 32; b++) first.bits[b] |= e->sets[n.a].bits[b];
      return false;
    case REX_GROUP: {
      bool nullable = false;
      for (int alt = n.a; alt >= 0; alt = e->nodes[alt].b)
        nullable = rex_first_of_seq(e, e->nodes[alt].a, first) || nullable;
      return nullable;
    }
    case REX_REPEAT:
      return rex_first_of_node(e, n.a, first) || n.b == 0;
    default:
      return true;  // zero-width tests: treated as empty, so no start position is skipped
  }
}

bool rex_first_of_seq(SQRex *e, int i, RexSet &first) {
  for (; i >= 0; i = e->nodes[i].next)
    if (!rex_first_of_node(e, i, first)) return false;
  return true;
}

}  // namespace

SQRex *sqstd_rex_compile(const SQChar *pattern, const SQChar **error) {
  SQRex *e = (SQRex *)sq_malloc(sizeof(SQRex));
  memset(e, 0, sizeof(SQRex));
  // Every pattern character makes at most two nodes and one set, plus the outer group.
  int len = (int)strlen(pattern);
  e->node_cap = 2 * len + 2;
  e->set_cap = len + 1;
  e->nodes = (RexNode *)sq_malloc(sizeof(RexNode) * e->node_cap);
  e->sets = (RexSet *)sq_malloc(sizeof(RexSet) * e->set_cap);
  e->p = pattern;
  e->nsubexp = 1;
  e->first = rex_parse_alternatives(e, 0);
  if (!e->error && *e->p == ')') e->error = SQE_REX_UNEXPECTED_PAREN;
  if (e->error) {
    if (error) *error = e->error;
    sqstd_rex_free(e);
    return nullptr;
  }
  e->nullable = rex_first_of_node(e, e->first, e->first_chars);
  e->matches = (SQRexMatch *)sq_malloc(sizeof(SQRexMatch) * e->nsubexp);
  memset(e->matches, 0, sizeof(SQRexMatch) * e->nsubexp);
  return e;
}

void sqstd_rex_free(SQRex *exp) {
  if (!exp) return;
  sq_free(exp->nodes, sizeof(RexNode) * exp->node_cap);
  sq_free(exp->sets, sizeof(RexSet) * exp->set_cap);
  if (exp->matches) sq_free(exp->matches, sizeof(SQRexMatch) * exp->nsubexp);
  if (exp->conts) sq_free(exp->conts, sizeof(RexCont) * exp->cont_cap);
  if (exp->choices) sq_free(exp->choices, sizeof(RexChoice) * exp->choice_cap);
  if (exp->undos) sq_free(exp->undos, sizeof(RexUndo) * exp->undo_cap);
  sq_free(exp, sizeof(SQRex));
}

SQBool sqstd_rex_match(SQRex *exp, const SQChar *text) {
  exp->bol = text;
  exp->eol = text + strlen(text);
  exp->whole = true;
  return rex_run(exp, text) ? SQTrue : SQFalse;
}

SQBool sqstd_rex_searchrange(SQRex *exp, const SQChar *text_begin, const SQChar *text_end,
                             const SQChar **out_begin, const SQChar **out_end) {
  exp->bol = text_begin;
  exp->eol = text_end;
  exp->whole = false;
  for (const SQChar *s = text_begin; s <= text_end; s++) {
    if (!exp->nullable && (s == text_end || !rex_in_set(exp->first_chars, (unsigned char)*s))) continue;
    if (rex_run(exp, s)) {
      if (out_begin) *out_begin = s;
      if (out_end) *out_end = exp->match_end;
      return SQTrue;
    }
  }
  return SQFalse;
}

SQBool sqstd_rex_search(SQRex *exp, const SQChar *text, const SQChar **out_begin, const SQChar **out_end) {
  return sqstd_rex_searchrange(exp, text, text + strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex *exp) { return exp->nsubexp; }

SQBool sqstd_rex_getsubexp(SQRex *exp, SQInteger n, SQRexMatch *subexp) {
  if (n < 0 || n >= exp->nsubexp) return SQFalse;
  *subexp = exp->matches[n];
  return SQTrue;
}

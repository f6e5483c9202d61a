// entitySources.cpp -- the game-logic library's sources: which files make it, whether one changed,
// and which lines of its build's output report errors.
#include "host/entityLib.h"
#include <ctype.h>
#include <strings.h>

TempString<260> entity_src_dir;
TempString<260> entity_main_source;
DynArray<EntitySource> entity_sources;

bool import_source_path(const char *line, TempString<260> &path)
{
  if (strncmp(line, "import ", 7) != 0)
    return false;
  const char *name = line + 7;
  while (*name == ' ' || *name == '\t')
    name++;
  int len = int(strcspn(name, " \t\r\n"));
  int dir_len = int(strlen(entity_src_dir));
  if (dir_len + len + 3 >= path.capacity())
  {
    debug("entity source path too long, skipped: %s%.*s.ls", entity_src_dir.text, len, name);
    return false;
  }
  memcpy(path.text, entity_src_dir.text, size_t(dir_len));
  for (int i = 0; i < len; i++)
    path.text[dir_len + i] = name[i] == '.' ? '/' : name[i];
  strcpy(path.text + dir_len + len, ".ls");
  return true;
}

void scan_entity_sources(const char *name)
{
  TempString<260> path = make_full_path(name);
  for (int i = 0; i < entity_sources.size(); i++)
    if (strcasecmp(entity_sources[i].path, path) == 0)
      return;
  FILE *f = fopen(path, "rt");
  if (!f)
    return;
  // Recorded before its imports are followed, so a cycle back to it stops at the check above.
  EntitySource &source = entity_sources.appendNew();
  strcpy(source.path, path);
  source.time = get_file_time(path);
  char line[256];
  TempString<260> imported;
  while (fgets(line, sizeof(line), f))
    if (import_source_path(line, imported))
      scan_entity_sources(imported);
  fclose(f);
}

bool entity_sources_changed()
{
  for (int i = 0; i < entity_sources.size(); i++)
    if (get_file_time(entity_sources[i].path) != entity_sources[i].time)
      return true;
  return false;
}

static bool is_word_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// The word at word is preceded by a count of 0: "0 errors", "0 error(s)".
static bool after_zero_count(const char *text, const char *word)
{
  const char *p = word;
  while (p > text && (p[-1] == ' ' || p[-1] == '\t'))
    p--;
  if (p == word || p == text || p[-1] != '0')
    return false;
  p--;
  return p == text || !is_word_char(p[-1]);
}

bool is_error_line(const char *text)
{
  for (const char *p = text; *p; p++)
  {
    if (strncasecmp(p, "error", 5) != 0 || (p > text && is_word_char(p[-1])))
      continue;
    const char *end = p + 5;
    if (*end == 's' || *end == 'S')
      end++;
    if (!is_word_char(*end) && !after_zero_count(text, p))
      return true;
  }
  return false;
}

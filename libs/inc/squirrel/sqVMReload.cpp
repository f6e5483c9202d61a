// sqVMReload.cpp -- the reloadable script machine and the script function "include".
#include "libs/inc/squirrel/sqVMReload.h"
#include "libs/inc/squirrel/sqbind.h"
#include "libs/inc/misc/paths.h"
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <strings.h>

// Runs the named file once in the calling machine; its failure does not fail the caller.
static void script_include(const char *name, HSQUIRRELVM vm)
{
  SqReloadableVM *rvm = (SqReloadableVM *)sqbind::getReg<void *>(vm, "SqReloadableVM");
  G_ASSERT(rvm);
  rvm->runFile(name);
}

SqReloadableVM::~SqReloadableVM() { close(); }

bool SqReloadableVM::init(int initialStackSize)
{
  close();
  vm = sqbind::open_vm(initialStackSize);
  if (!vm)
    return false;
  sqbind::setRegPointer(vm, "SqReloadableVM", this);
  return bindStdLibs();
}

void SqReloadableVM::close()
{
  if (!vm)
    return;
  sqbind::close_vm(vm);
  vm = nullptr;
}

bool SqReloadableVM::runFile(const char *name)
{
  TempString<260> path = make_full_path(name);
  for (int i = 0; i < files.size(); i++)
    if (strcasecmp(files[i].path, path) == 0)
      return true;
  LoadedFile &f = files.appendNew();
  strcpy(f.path, path);
  f.time = get_file_time(path);
  // The record is in place before the run, so the files it includes come after it.
  return sqbind::run_file(vm, path);
}

bool SqReloadableVM::filesChanged()
{
  for (int i = 0; i < files.size(); i++)
    if (get_file_time(files[i].path) != files[i].time)
      return true;
  return false;
}

bool SqReloadableVM::reload(bool force) { return reloadFiles(force); }

bool SqReloadableVM::bindStdLibs()
{
  sqbind::bindFunction(vm, script_include, "include");
  sq_pushroottable(vm);
  sqstd_register_mathlib(vm);
  sqstd_register_stringlib(vm);
  sq_pop(vm, 1);
  return true;
}

bool SqReloadableVM::reloadFiles(bool force)
{
  // By index and by copy of the path: a run may include new files and move the list.
  for (int i = 0; i < files.size(); i++)
  {
    int64_t t = get_file_time(files[i].path);
    if (!force && t == files[i].time)
      continue;
    files[i].time = t;
    TempString<260> path(files[i].path);
    if (!sqbind::run_file(vm, path))
      return false;
  }
  return true;
}

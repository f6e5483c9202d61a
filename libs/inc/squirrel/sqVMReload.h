// sqVMReload.h -- a script machine that remembers every file it ran and runs the changed ones again.
//
// Files are listed in the order each first ran, with the modification time seen when it was
// recorded or last run. A file runs at most once through runFile (paths compared without
// regard to case); a reload runs changed files again in the same machine, over what earlier
// runs left there.
#pragma once
#include <squirrel.h>
#include <stdint.h>
#include "libs/inc/cont/dynArray.h"

class SqReloadableVM
{
public:
  struct LoadedFile
  {
    char path[260];
    int64_t time;
  };

  HSQUIRRELVM vm;
  DynArray<LoadedFile> files;

  SqReloadableVM() : vm(nullptr) {}
  explicit SqReloadableVM(HSQUIRRELVM v) : vm(v) {}
  SqReloadableVM(const SqReloadableVM &) = delete;
  SqReloadableVM &operator=(const SqReloadableVM &) = delete;

  virtual ~SqReloadableVM();
  // Opens a new machine with "include" and the math and string libraries; keeps the file list.
  virtual bool init(int initialStackSize);
  virtual void close();
  virtual bool runFile(const char *name);
  // Whether any listed file's time differs from the recorded one; records nothing.
  virtual bool filesChanged();
  virtual bool reload(bool force);
  virtual bool bindStdLibs();
  // Runs the changed (or, forced, all) files in list order; stops at the first failure.
  virtual bool reloadFiles(bool force);
};

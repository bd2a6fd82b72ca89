#!/bin/sh
# The module's import and export tables, as the PE file records them: it
# imports only from system DLLs (the C++ runtime is linked in), and exports
# exactly the five entry points, undecorated.
# Usage: module_tables_test.sh OBJDUMP MODULE.dll
set -eu
objdump=$1
module=$2
tables=$("$objdump" -p "$module")
failed=0

imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
[ -n "$imports" ] || { echo "no import table in $module"; failed=1; }
for dll in $imports; do
  case "$dll" in
    KERNEL32.DLL | MSVCRT.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL) ;;
    *) echo "imports $dll, want only system DLLs"; failed=1 ;;
  esac
done

exports=$(printf '%s\n' "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
want=$(printf '%s\n' DllCanUnloadNow DllGetClassForm DllGetClassInfo DllGetClassObject DllGetInterface)
if [ "$exports" != "$want" ]; then
  echo "have exports:"; printf '%s\n' "$exports"
  echo "want exports:"; printf '%s\n' "$want"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "imports: $(echo $imports); exports: $(echo $exports)"
exit "$failed"

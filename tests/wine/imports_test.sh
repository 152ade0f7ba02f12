#!/bin/sh
# product.exe is linked statically: the DLLs it imports are the system's alone.
# usage: imports_test.sh OBJDUMP PRODUCT_EXE
set -eu
objdump=$1
exe=$2
system_dlls="KERNEL32.dll msvcrt.dll USER32.dll"
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports read from $exe"; exit 1; }
status=0
for dll in $imports; do
  case " $system_dlls " in
    *" $dll "*) ;;
    *) echo "$exe imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
echo "imports: $imports"
exit $status

#!/bin/sh
# Starts orvane-mpi over N participants (rank 0 plays UCI on this console,
# ranks 1..N-1 are workers), with what mpirun needs in a container:
#   orvane-mpi.sh N [--hostfile FILE | --host LIST] [other mpirun options...]
# As root mpirun must be told it may run; more participants than cores need
# --oversubscribe. ORVANE_MPI names the program (default: orvane-mpi next
# to this script when installed, else build/orvane-mpi of this tree).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 N [--hostfile FILE] [mpirun options...]" >&2
  exit 2
fi
n=$1
shift
case $n in
  ''|*[!0-9]*) echo "$0: N must be a number of participants, not '$n'" >&2; exit 2;;
esac
if [ "$n" -lt 1 ]; then
  echo "$0: N must be at least 1" >&2
  exit 2
fi
# Installed, orvane-mpi sits next to this script; in the source tree it
# is in build/.
prog=${ORVANE_MPI:-}
if [ -z "$prog" ]; then
  prog=$here/orvane-mpi
  [ -x "$prog" ] || prog=$here/../build/orvane-mpi
fi
if [ ! -x "$prog" ]; then
  echo "$0: no program $prog (build the tree, or set ORVANE_MPI)" >&2
  exit 2
fi
set -- -np "$n" "$@"
[ "$(id -u)" = 0 ] && set -- --allow-run-as-root "$@"
# Without a host file (or host list) all participants share this machine.
case " $* " in
  *" --hostfile"*|*" -hostfile"*|*" --machinefile"*|*" -machinefile"*|*" --host"*|*" -H "*) ;;
  *) cores=$(nproc 2>/dev/null || echo 1)
     [ "$n" -gt "$cores" ] && set -- --oversubscribe "$@";;
esac
exec mpirun "$@" "$prog"

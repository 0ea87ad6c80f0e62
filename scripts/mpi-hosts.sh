#!/bin/sh
# Simulated machines for orvane-mpi on one computer: each is a network
# namespace on a bridge of its own, reached by mpirun through this script as
# its rsh agent, so that its participants talk to the others over TCP only
# and share a table only with those of the same "machine".
#
#   scripts/mpi-hosts.sh up N [SLOTS]   N machines of SLOTS slots (2); prints
#                                       the mpirun options to use them
#   scripts/mpi-hosts.sh down           removes them again
#
# Needs root and iproute2. ORVANE_HOSTS_NET=K (1..250, default 78) picks the
# network 10.K.0.0/24 and the names, so that two sets can live side by side.
# Example, two machines of two participants each:
#   flags=$(scripts/mpi-hosts.sh up 2) && mpirun $flags -np 4 build/orvane-mpi
#   scripts/mpi-hosts.sh down
set -e
self=$(readlink -f "$0")
net=${ORVANE_HOSTS_NET:-78}
case "$net" in *[!0-9]* | '') echo "ORVANE_HOSTS_NET must be a number" >&2; exit 2 ;; esac
[ "$net" -ge 1 ] && [ "$net" -le 250 ] || { echo "ORVANE_HOSTS_NET must be 1..250" >&2; exit 2; }
bridge=orvb$net
dir=/tmp/orvane-hosts-$net

case "$1" in
up)
  n=${2:-2}
  slots=${3:-2}
  case "$n$slots" in *[!0-9]*) echo "usage: $0 up N [SLOTS]" >&2; exit 2 ;; esac
  mkdir -p "$dir"
  if ! ip link show "$bridge" >/dev/null 2>&1; then
    ip link add "$bridge" type bridge
    ip addr add "10.$net.0.1/24" dev "$bridge"
  fi
  ip link set "$bridge" up
  : >"$dir/hosts"
  i=1
  while [ "$i" -le "$n" ]; do
    ns=orv${net}h$i
    if ! ip netns list | awk '{print $1}' | grep -qx "$ns"; then
      ip netns add "$ns"
      ip link add "orv${net}v$i" type veth peer name eth0 netns "$ns"
      ip link set "orv${net}v$i" master "$bridge" up
      ip -n "$ns" addr add "10.$net.0.$((10 + i))/24" dev eth0
      ip -n "$ns" link set eth0 up
      ip -n "$ns" link set lo up
    fi
    echo "10.$net.0.$((10 + i)) slots=$slots" >>"$dir/hosts"
    i=$((i + 1))
  done
  root=
  [ "$(id -u)" = 0 ] && root=--allow-run-as-root
  echo "$root --oversubscribe --hostfile $dir/hosts --mca plm_rsh_agent $self" \
    "--mca oob_tcp_if_include 10.$net.0.0/24 --mca btl tcp,self" \
    "--mca btl_tcp_if_include 10.$net.0.0/24"
  ;;
down)
  for ns in $(ip netns list | awk '{print $1}' | grep -E "^orv${net}h[0-9]+\$" || true); do
    ip netns del "$ns"
  done
  ip link del "$bridge" 2>/dev/null || true
  rm -rf "$dir"
  ;;
*)
  # As mpirun's rsh agent: [options] HOST COMMAND...
  [ "$1" = rsh ] && shift
  while [ $# -gt 0 ]; do
    case "$1" in -*) shift ;; *) break ;; esac
  done
  host=$1
  shift
  # The machine's network and number come from its address, 10.K.0.(10+i).
  case "$host" in
  10.*.0.*) ;;
  *) echo "$0: unknown host $host" >&2; exit 2 ;;
  esac
  k=${host#10.}
  k=${k%%.*}
  i=$((${host##*.} - 10))
  exec ip netns exec "orv${k}h$i" sh -c "$*"
  ;;
esac

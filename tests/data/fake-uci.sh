#!/bin/sh
# Just enough of a UCI engine for the tuner's labelling: its score is the
# length of the position's text, a mate where Black's king stands on h8
# alone on the last rank, and a failed window after each real score.  With
# an argument it dies, without a best move, at a position holding that text.
fen=""
while read -r cmd rest; do
  case "$cmd" in
    uci) echo "id name fake"; echo "uciok" ;;
    isready) echo "readyok" ;;
    position) fen=${rest#fen } ;;
    go)
      if [ -n "${1:-}" ] && [ "${fen#*"$1"}" != "$fen" ]; then exit 3; fi
      case "$fen" in
        7k/*) echo "info depth 2 score mate 2 pv e2e4" ;;
        *) echo "info depth 1 score cp 1 pv e2e4"
           echo "info depth 2 multipv 1 score cp ${#fen} pv e2e4"
           echo "info depth 2 multipv 2 score cp -77 pv d2d4"
           echo "info depth 3 score cp 999 upperbound pv e2e4" ;;
      esac
      echo "bestmove e2e4" ;;
    quit) exit 0 ;;
  esac
done

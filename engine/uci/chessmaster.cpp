// Module-level state of the chess master, with its start values, and the
// master role the program runs on participant 0.
#include "chessmaster.h"

#include "roles.h"

int se_movetime = 100000000;
int se_wtime = 100000000;
int se_btime = 100000000;
int se_movestogo = 40;
int set_depth = 32;
int se_depth = 3;
int se_winc = 0, se_binc = 0;
int se_nodes = 0;
int se_stop = 0;
int se_online = 0;
int se_fail = 0;
int pondering = 0;
int UCI_mode = 0;
int debug_mode = 0;
short alpha = 0, beta = 0;
short result = 0;
int fixed_result = 0;
int IterationCounter = 0;
int RootJobID = 0;
int WaitForISREADYMessages = 0, WaitForORACLEMessages = 0;
Hashtable* H = nullptr;
Job_Container jobs;
ChessJob hyd;
GameHistory GamHist[GAME_HIST_SIZE];
Move_t RootMoves[MAX_QUIET], RootXMoves[MAX_TACTICAL];
int CntRootMoves = 0, CntRootXMoves = 0, CntLegalRootMoves = 0;
long long RootNodeCnt[MAX_MOVES];
Move_t prevMov = {0, 0, 0};
Move_t bRMv = {0, 0, 0};


void RunMasterRole(Communicator* comm) {
  ChessMaster* master = new ChessMaster;
  master->Run(comm);
  delete master;
}

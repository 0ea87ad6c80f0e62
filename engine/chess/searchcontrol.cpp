/*
 * Passes the default end-of-frame hook's arguments unchanged to DeliverStops.
 */
#include "searchcontrol.h"

#include "parsearch.h"

void SearchControl::FrameDone(LocalVariables* f, Communicator* comm, int searchId) {
  DeliverStops(f, comm, searchId);
}

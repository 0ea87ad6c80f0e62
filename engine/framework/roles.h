// The participants' roles belong to the application, which defines these
// two: main runs the master on participant 0 and a worker on every other.
#pragma once

class Communicator;

// Runs the master until its loop ends.
void RunMasterRole(Communicator* comm);
// Runs a worker until the master ends it.
void RunWorkerRole(Communicator* comm);

/*
 * Defines the module's shared traffic counters and sets them back to zero.
 */
#include "shell/net_traffic.h"

NetTraffic GlobalNetTraffic;

void NetTraffic::Reset() {
    bytesWritten = 0;
    bytesRead = 0;
    messagesMade = 0;
    messagesSent = 0;
    messagesReceived = 0;
}

"""A TCP port that never answers: it listens but never accepts, and its queue is kept full,
so a new connection attempt is left waiting like one to a host that is down. Prints "PORT <n>"."""
import socket
import sys
import time

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(0)
port = server.getsockname()[1]
fillers = []
for _ in range(3):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setblocking(False)
    s.connect_ex(("127.0.0.1", port))
    fillers.append(s)
time.sleep(0.2)
print("PORT %d" % port, flush=True)
while True:
    time.sleep(60)

#ifndef NODEMOTION_H
#define NODEMOTION_H

// Where the simulated modems are: node 0 hangs below a ship that yaws
// slowly; the odd nodes go round on slow circles, the even ones sweep a
// lawn-mower track. Metres east, north and up (negative below the surface).
class NodeMotion
{
public:
    struct Position
    {
        double east;
        double north;
        double up;
    };

    static Position position(int node, double seconds);
    // Heading of the node's own frame, radians clockwise from north.
    static double heading(int node, double seconds);
    static double distance(const Position& a, const Position& b);

private:
    static Position circle(int node, double seconds);
    static Position lawnMower(int node, double seconds);
};

#endif

#include "app/application.h"

int main(int argc, char** argv)
{
    Application app;
    return app.run(argc, argv);
}

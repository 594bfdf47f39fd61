// The CLSID <-> ProgID lookups, the application's registry branch first.

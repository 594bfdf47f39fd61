// The server file of a class.

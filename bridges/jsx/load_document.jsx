// Opens the file, keeps a duplicate open for the user and removes the temporary file.
var file = new File("%1");
var opened = app.open(file);
var copy = opened.duplicate();
opened.close(SaveOptions.DONOTSAVECHANGES);
file.remove();
app.activeDocument = copy;

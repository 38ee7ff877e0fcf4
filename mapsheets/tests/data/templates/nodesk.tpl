[TText]
Name=Sam
END

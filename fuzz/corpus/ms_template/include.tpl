[TMAPA]
Name=A
END
[TDeskTopFile]
FileName=x.tpl
DeltaX=1
END

[TMAPA]
Name=Vnejsi
END
[TDeskTopFile]
FileName=@DIR@/inner.tpl
DeltaX=5
DeltaY=6
END

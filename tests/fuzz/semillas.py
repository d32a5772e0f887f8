#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into corpus/<name>/ (run from anywhere).

Seeds are small, valid files of each kind with the variants the readers branch on, so the
fuzzer starts past the first checks: packs with several entries, TGA pictures of both kinds
and depths in every origin corner (one shaped as a font), configuration texts, keyboard files,
"Env.cfg" stores, and native songs and instruments whose instrument bodies use each version
(1 to 4) and whose mixer chunk uses each version.
"""
import os
import struct

RAIZ = os.path.dirname(os.path.abspath(__file__))


def guarda(objetivo, nombre, datos):
    carpeta = os.path.join(RAIZ, 'corpus', objetivo)
    os.makedirs(carpeta, exist_ok=True)
    with open(os.path.join(carpeta, nombre), 'wb') as f:
        f.write(datos)


# ---- packs ---------------------------------------------------------------------------------
def pack(entradas):
    cab = struct.pack('<I', len(entradas))
    pos = 4 + 38 * len(entradas)
    dir_, cuerpo = b'', b''
    for nombre, datos in entradas:
        dir_ += nombre.encode()[:30].ljust(30, b'\0') + struct.pack('<II', pos, len(datos))
        pos += len(datos)
        cuerpo += datos
    return cab + dir_ + cuerpo


# ---- TGA -----------------------------------------------------------------------------------
def tga(ancho, alto, bits, rle=False, origen=0x20, ident=b'', mapa=0, pixel=None):
    desc = origen | (8 if bits == 32 else 0)
    cab = struct.pack('<BBBHHBHHHHBB', len(ident), 1 if mapa else 0, 10 if rle else 2, 0, mapa,
                      24 if mapa else 0, 0, 0, ancho, alto, bits, desc)
    cuerpo = ident + b'\x10\x20\x30' * mapa
    bpp = bits // 8
    pix = []
    for y in range(alto):
        for x in range(ancho):
            if pixel:
                pix.append(pixel(x, y))
            else:
                v = (x * 37 + y * 11) & 0xFF
                p = bytes([v, 255 - v, (x ^ y) & 0xFF])
                if bpp == 4:
                    p += bytes([255 if (x + y) % 3 else 0])
                pix.append(p)
    if not rle:
        return cab + cuerpo + b''.join(pix)
    datos, i = b'', 0
    while i < len(pix):
        n = 1
        while i + n < len(pix) and n < 128 and pix[i + n] == pix[i]:
            n += 1
        if n > 1:
            datos += bytes([0x80 | (n - 1)]) + pix[i]
        else:
            m = 1
            while i + m < len(pix) and m < 128 and pix[i + m] != pix[i + m - 1]:
                m += 1
            datos += bytes([m - 1]) + b''.join(pix[i:i + m])
            n = m
        i += n
    return cab + cuerpo + datos


# ---- configuration and keyboard ------------------------------------------------------------
CONFIG = '''[ Config Options ]

#HARDWARE_MOUSE 
#FULLSCREEN 
#AUTO_TUNE_SAMPLE 
#NUM_DEVICE 0 
#MODE 2 
#AMPLIFICATION 0.800000
#LATENCY 100 
#MIDIOUT_DELAY 0 1 2 3 4 5 6 7 8 9 10 11 12 13 -14 15 
#INTERPOLATION "LINEAR" 
#PATTERN_CHANNELS "AUTO" 
#PATTERN_NUM_MODE "DEC" 
#TICKS_PER_SEC_KEYB 25 
#TICKS_PER_SEC_MOUSE 25 
#TICKS_DELAY_KEYB 7 
#TICKS_DELAY_MOUSE 7 
#SAMPLERATE 44100 
#DIRECTORY_MODULE "/home/u/my mods" 
#DIRECTORY_INSTRUMENT "" 
#DIRECTORY_SAMPLE C:\\Samples 
#DIRECTORY_SYNTH "" 
#DIRECTORY_FX "" 
#DIRECTORY_VISUAL "" 
#DIRECTORY_GAME "" 
#FULLSCREEN_BITS "16" 
#SKIN "Default.vqs" 
'''

CONFIG_RARO = '''#RECORD_VELOCITY
#NUM_DEVICE 0x10
#MODE -1
#AMPLIFICATION 1e3
#LATENCY 017
#INTERPOLATION CUBIC
#PATTERN_CHANNELS "16"
#PATTERN_NUM_MODE HEX
#SAMPLERATE 8000
#DIRECTORY_GAME "unclosed
#SKIN
#FULLSCREEN_BITS "32"\r
'''


def teclado(filas):
    d = struct.pack('<II', 1, len(filas))
    for fila, tecla, ctrl, shift, alt, rep, reprec in filas:
        d += struct.pack('<IIBBBBB', fila, tecla, ctrl, shift, alt, rep, reprec)
    return d


def envcfg(semilla):
    d = b''
    for tipo in range(4):
        for n in range(8):
            puntos = [(i * (10 + n + semilla), (i * 13 + tipo * 7) % 65) for i in range(12)]
            d += b''.join(struct.pack('<HH', x, y) for x, y in puntos)
            num = 2 + (n + tipo + semilla) % 11
            d += bytes([n & 1, num, (n >> 1) & 1, 1, n & 1, 0, num - 1, 0])
    for m in range(10):
        d += struct.pack('<HHH', m, m * 16, 64 - m)
    assert len(d) == 1852
    return d


# ---- native songs and instruments ----------------------------------------------------------
def chunk(tipo, version, cuerpo):
    return struct.pack('<II', (tipo << 16) | version, len(cuerpo)) + cuerpo


FIN = struct.pack('<II', 0xFFFF << 16, 0)


def cadena(t):
    return t.encode() + b'\0'


def sample_chunk(slot, version_datos):
    cab = bytes([slot]) + cadena('wave') + struct.pack('<BBbbBIIB', 64, 128, -3, 2, 16, 4, 28, 1)
    if version_datos == 1:
        valores = b''.join(struct.pack('<f', float((i * 997) % 2000 - 1000)) for i in range(32))
    elif version_datos == 2:
        valores = b''.join(struct.pack('<h', (i * 997) % 2000 - 1000) for i in range(32))
    else:
        valores = bytes((i * 37) & 0xFF for i in range(32))
    datos = chunk(1, version_datos, struct.pack('<IB', 32, 1) + valores)
    return chunk(1, 1, cab + datos + FIN)


def envelope_chunk(version, tipo, indice):
    cuerpo = (bytes([indice]) if version >= 2 else b'') + bytes([tipo, 1, 4])
    cuerpo += b''.join(struct.pack('<HH', x, y) for x, y in [(0, 64), (10, 32), (30, 48), (60, 0)])
    cuerpo += bytes([1, 1, 1, 0, 2])
    return chunk(2, version, cuerpo)


def cuerpo_instrumento(version, nombre='Ins'):
    d = cadena(nombre)
    d += bytes([0] * 60 + [1] * 68)  # note map: two samples
    d += struct.pack('<H', 512) + b'\0' * 4 + bytes([0, 1, 2]) + struct.pack('<f', 1.0)
    if version == 1:
        d += struct.pack('<I', 0) + bytes([1]) + struct.pack('<ff', 3000.0, 2000.0)
        for _ in range(3):
            d += bytes([0]) + struct.pack('<I', 0) + struct.pack('<ff', 1.5, 0.25)
        d += bytes([0]) + struct.pack('<I', 0)
    else:
        d += struct.pack('<fhhI', 0.0, -2, 5, 0)
        d += bytes(range(64))
        d += bytes([1]) + struct.pack('<ffifffifi', 3000.0, 2000.0, 1, 1.5, 0.5, 0.1, 2, 0.7, 1)
    if version >= 4:
        d += bytes([0, 0]) + struct.pack('<H', 3) + bytes([1, 2]) + bytes(range(16))
    else:
        d += struct.pack('<H', 3) + bytes([1, 2, 7])
    d += bytes([0, 1, 64, 1, 5, 0xFE, 1, 100])
    for i in range(16):
        d += bytes([i & 1]) + struct.pack('<f', 0.5)
        if version >= 4:
            d += bytes([i % 10])
        elif version >= 2:
            d += b'\0' * 8
    if version == 3:
        d += b'\0' * 22
    if version >= 3:
        d += bytes([0]) + bytes([1, 0, 1, 0]) + b'\0' * 27
    d += sample_chunk(0, 1) + sample_chunk(1, 2 if version % 2 else 3)
    env_version = 1 if version == 1 else 2
    for tipo in range(1, 5):
        d += envelope_chunk(env_version, tipo, 0 if env_version == 1 else tipo - 1)
    return d + FIN


def mixer(version):
    d = struct.pack('<f', 0.75)
    if version >= 2:
        for g in range(4):
            d += bytes([1]) + struct.pack('<ff', 0.9, 0.1 * g)
            for j in range(4):
                d += bytes([j & 1]) + struct.pack('<f', 0.25 * j) + bytes([j])
        for e in range(8):
            for j in range(4):
                d += bytes([1]) + struct.pack('<if', (e + j) % 10, 0.5)
    return chunk(5, version, d)


def cancion(version_ins, version_mixer, version_info=3):
    d = chunk(0xFFFE, 1, b'REVI3' + struct.pack('<I', 76))
    info = cadena('Seed') + cadena('') + cadena('comments') + cadena('') + struct.pack('<II', 0, 0)
    info += bytes([140, 5, 4])
    if version_info >= 2:
        info += cadena('')
    if version_info >= 3:
        info += struct.pack('<I', 0)
    d += chunk(1, version_info, info)
    instrumentos = chunk(1, version_ins, bytes([0]) + cuerpo_instrumento(version_ins))
    instrumentos += chunk(1, version_ins, bytes([5]) + cuerpo_instrumento(version_ins, 'Second'))
    d += chunk(3, 1, instrumentos + FIN)
    d += mixer(version_mixer)
    return d + FIN


def main():
    # packs
    guarda('pack', 'varias.pak', pack([('skin\\Version076w', b''), ('skin\\a.tga', tga(4, 3, 24)),
                                        ('texto', b'one line\nsecond line\r\nlast without end'),
                                        ('x' * 30, b'\0\1\2')]))
    guarda('pack', 'vacio.pak', struct.pack('<I', 0))
    guarda('pack', 'solapadas.pak', pack([('a', b'abc'), ('b', b'')])[:-3] + b'abc')
    # pictures
    for bits in (24, 32):
        for rle in (False, True):
            for origen in (0x00, 0x10, 0x20, 0x30):
                guarda('tga', 'p%d%s_%02x.tga' % (bits, 'rle' if rle else 'raw', origen),
                       tga(5, 4, bits, rle=rle, origen=origen))
    guarda('tga', 'idmapa.tga', tga(3, 3, 24, ident=b'made by hand', mapa=4))
    fuente = lambda x, y: b'\xff\xff\xff' if (x + y // 16) % 3 == 0 else b'\0\0\0'
    guarda('tga', 'fuente.tga', tga(8, 16 * 8, 24, rle=True, pixel=fuente))
    # configuration
    guarda('config', 'completa.cfg', CONFIG.encode())
    guarda('config', 'rara.cfg', CONFIG_RARO.encode())
    guarda('config', 'vacia.cfg', b'')
    # keyboard
    guarda('keyb', 'tabla.keyb', teclado([(i, (i * 7) % 100, i & 1, (i >> 1) & 1, (i >> 2) & 1, (i >> 3) & 1,
                                           (i >> 4) & 1) for i in range(201)]))
    guarda('keyb', 'corta.keyb', teclado([(0, 5, 0, 0, 0, 1, 1), (300, 5, 0, 0, 0, 0, 0), (3, 120, 0, 0, 0, 0, 0),
                                          (4, 6, 2, 0, 0, 0, 0)]))
    # Env.cfg
    guarda('envcfg', 'memorias0.cfg', envcfg(0))
    guarda('envcfg', 'memorias1.cfg', envcfg(3))
    guarda('envcfg', 'mitad.cfg', envcfg(5)[:900])
    # native songs: each instrument body version, each mixer version
    for v in (1, 2, 3, 4):
        guarda('m3', 'instrumentos_v%d.vqm' % v, cancion(v, 2 if v % 2 == 0 else 1, 1 + v % 3))
    guarda('m3', 'mezclador_v2.vqm', cancion(4, 2))
    guarda('m3', 'mezclador_v1.vqm', cancion(3, 1))
    guarda('m3', 'instrumento_v1.vqi', b'VXRI' + cuerpo_instrumento(1))
    guarda('m3', 'instrumento_v3.vqi', b'XVXRI0003' + cuerpo_instrumento(3))


if __name__ == '__main__':
    main()
